/*
 * Gathers the facts about the system and this copy of the program, and packs them into the address
 * of a new-issue form. The text functions work on what they are given, `system_information` does
 * the reading, and `start_problem_report` joins them on a detached thread so that its caller
 * doesn't wait for the files or the install check.
 */
#include "app/help/system_information.h"

#include <pthread.h>
#include <sys/utsname.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "app/actions/project_pages.h"
#include "app/help/source_revision.h"
#include "texts/ui_language.h"
#include "core/form_text.h"
#include "core/log.h"
#include "core/version.h"
#include "store/launch.h"
#include "tools/self_update/install_kind.h"

namespace help {
namespace {

// The value of `key=` in an os-release text, its quotes and escapes undone.
std::string os_release_value(std::string_view text, std::string_view key) {
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    // The character after the key must be the equals sign, so asking for VERSION passes over a
    // VERSION_ID line.
    if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != '=') continue;
    std::string_view value = line.substr(key.size() + 1);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
      // A backslash is dropped and the character after it kept as it is; a backslash at the very
      // end stays.
      if (value[i] == '\\' && i + 1 < value.size()) ++i;
      out += value[i];
    }
    return out;
  }
  return {};
}

// A file that can't be opened gives an empty text, which makes `system_information` try its second
// path.
std::string read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::string os_version_text(std::string_view os_release, std::string_view kernel_release) {
  std::string name = os_release_value(os_release, "PRETTY_NAME");
  // NAME "Foo" and VERSION "3" with kernel "6.1" give "Foo 3, Linux 6.1"; an empty os-release text
  // gives "Linux, Linux 6.1".
  if (name.empty()) {
    name = os_release_value(os_release, "NAME");
    const std::string version = os_release_value(os_release, "VERSION");
    if (name.empty()) name = "Linux";
    if (!version.empty()) name += " " + version;
  }
  if (!kernel_release.empty()) name += ", Linux " + std::string(kernel_release);
  return name;
}

std::vector<SystemInfoField> system_information() {
  std::string os_release = read_file("/etc/os-release");
  if (os_release.empty()) os_release = read_file("/usr/lib/os-release");
  struct utsname names {};
  const std::string kernel = ::uname(&names) == 0 ? std::string(names.release) : std::string();
  return {
      {"os", "Linux"},
      {"os-version", os_version_text(os_release, kernel)},
      {"version", std::string(build::kVersion) + " (" + std::string(source_revision()) + ")"},
      {"language", std::string(i18n::catalogue().language_code(i18n::current_language()))},
      {"install", std::string(tools::install_kind_text(tools::ensure_install_kind()))},
  };
}

std::string problem_report_address(std::string_view repository_address, const std::vector<SystemInfoField>& fields) {
  std::string address = std::string(repository_address) + "/issues/new?template=bug.yml";
  // Only the values are encoded; labels go in as they stand, so they must be plain query names.
  for (const SystemInfoField& field : fields) address += "&" + field.label + "=" + form::encode_text(field.value);
  return address;
}

void start_problem_report() {
  // Creating a thread throws `std::system_error` when the system refuses one; it is logged here so
  // that the caller goes on.
  try {
    std::thread([] {
      pthread_setname_np(pthread_self(), "report-problem");
      launch::open_with_system(problem_report_address(app::source_address(), system_information()));
    }).detach();
  } catch (const std::system_error& e) {
    logging::get("zarodownload::help").warn("the problem report could not start: {}", e.what());
  }
}

}  // namespace help
