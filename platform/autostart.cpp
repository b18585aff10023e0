/*
 * Writes, removes and checks the session's startup entry, keeping no state of its own: the file is
 * the only record. Every operation first asks autostart_file() for the path, which joins the
 * user's config folder with the name entry_name() picks from the environment, and gives up quietly
 * when there is none. The overloads without a program look up the front program and pass it on to
 * the others.
 */
#include "platform/autostart.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "core/ascii.h"
#include "ipc/data_folder.h"
#include "ipc/safe_save.h"
#include "platform/desktop_entry.h"
#include "platform/internal/registration_log.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTestPrefix = "ZaroDownloadTest";

// The entry's file name, or none (the test-mode rule above).
std::optional<std::string> entry_name() {
  const char* offscreen = std::getenv("VORQ_OFFSCREEN");
  if (!offscreen || std::string_view(offscreen) != "1") return std::string(kDesktopId);
  const char* value = std::getenv("VORQ_TEST_RUN_VALUE");
  if (!value) return std::nullopt;
  const std::string_view name(value);
  // A slash would lead the path out of the autostart folder. "ZaroDownloadTest7" passes and
  // becomes "ZaroDownloadTest7.desktop".
  if (!name.starts_with(kTestPrefix) || name.find('/') != std::string_view::npos) return std::nullopt;
  return std::string(name) + ".desktop";
}

// "--startup", "-startup" or "/startup" in any letter case, as the start's command line reads it.
bool is_startup_switch(std::string_view word) {
  // For "--startup" start is 2 and "startup" is left to compare; a bare "startup" gives 0 and is
  // no switch, and "--" alone gives npos.
  const auto start = word.find_first_not_of("-/");
  return start != std::string_view::npos && start > 0 && ascii::lower(std::string(word.substr(start))) == "startup";
}

}  // namespace

std::optional<fs::path> autostart_file() {
  const auto name = entry_name();
  const auto config = ipc::user_config_home();
  if (!name || !config) return std::nullopt;
  return *config / "autostart" / *name;
}

void set_autostart(bool on, const fs::path& program) {
  const auto entry = autostart_file();
  if (!entry) return;
  std::error_code ec;
  if (!on) {
    fs::remove(*entry, ec);
    // is_empty returns false and sets ec when the folder can't be read or is missing, so other
    // programs' entries keep the folder in place.
    if (fs::is_empty(entry->parent_path(), ec) && !ec) fs::remove(entry->parent_path(), ec);
    return;
  }
  fs::create_directories(entry->parent_path(), ec);
  if (auto saved = ipc::save_file(*entry, autostart_entry(program)); !saved) internal::registration_log().warn("{}", saved.error().message);
}

void set_autostart(bool on) {
  // Turning off needs no program path, so it works even when front_program() finds none.
  if (!on) {
    set_autostart(false, fs::path());
    return;
  }
  if (const auto program = front_program()) set_autostart(true, *program);
}

bool autostart_registered() {
  const auto entry = autostart_file();
  return entry && exec_words(*entry).has_value();
}

void refresh_autostart(const fs::path& program) {
  const auto entry = autostart_file();
  if (!entry) return;
  const auto words = exec_words(*entry);
  // No entry means autostart is off, and a refresh must not turn it on.
  if (!words || words->empty()) return;
  // Compared as text after folding "." and "..", without following symlinks.
  if (fs::path(words->front()).lexically_normal() != program.lexically_normal()) return;
  // Word 0 is the program itself, so the switches start at 1.
  for (std::size_t i = 1; i < words->size(); ++i) {
    if (is_startup_switch((*words)[i])) return;
  }
  internal::registration_log().info("startup entry written again, to start in the notification area");
  set_autostart(true, program);
}

void refresh_autostart() {
  if (const auto program = front_program()) refresh_autostart(*program);
}

}  // namespace platform
