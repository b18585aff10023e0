#include "nmhost/host_log.h"

#include "core/utf8.h"
#include "core/white_space.h"
#include "core/unique_fd.h"
#include "ipc/data_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>

namespace nmhost {
namespace {

namespace fs = std::filesystem;

std::string utc_stamp() {
  const auto now = std::chrono::system_clock::now();
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
  const std::time_t seconds = static_cast<std::time_t>(micros / 1'000'000);
  std::tm tm{};
  ::gmtime_r(&seconds, &tm);
  char text[40];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
  char fraction[16];
  std::snprintf(fraction, sizeof fraction, ".%06lldZ", static_cast<long long>(micros % 1'000'000));
  return std::string(text, n) + fraction;
}

}  // namespace

std::string log_safe_text(std::string_view text, std::size_t limit) {
  const std::string valid = utf8::lossy(text);
  std::string out;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < valid.size() && chars < limit; ++chars) {
    const std::size_t len = std::max<std::size_t>(1, utf8::sequence_length(valid, i));
    const auto c = static_cast<unsigned char>(valid[i]);
    const bool c1 = c == 0xC2 && len == 2 && static_cast<unsigned char>(valid[i + 1]) <= 0x9F;
    if (c < 0x20 || c == 0x7F || c1) out += ' ';
    else out.append(valid, i, len);
    i += len;
  }
  return out;
}

std::string decline_log_text(std::string_view browser, std::string_view site, std::string_view name,
                             std::string_view explanation, bool is_private) {
  std::string subject;
  if (is_private) {
    subject = "a download from a private window";
  } else {
    const std::string n = log_safe_text(name, 200), s = log_safe_text(site, 200);
    const bool has_name = !white_space::is_blank(n), has_site = !white_space::is_blank(s);
    if (has_name && has_site) subject = n + " from " + s;
    else if (has_site) subject = "a download from " + s;
    else if (has_name) subject = n;
    else subject = "a download";
  }
  return "browser integration: " + (browser.empty() ? std::string("a browser") : std::string(browser)) + " keeps " +
         subject + ": " + std::string(explanation);
}

void append_log_line(const fs::path& logs_folder, std::string_view message, std::uint64_t cap) {
  if (!ipc::create_private_folder(logs_folder)) return;
  const fs::path file = logs_folder / "nmhost.log";
  std::error_code ec;
  if (const auto size = fs::file_size(file, ec); !ec && size >= cap) fs::rename(file, logs_folder / "nmhost.log.1", ec);
  const std::string line = utc_stamp() + "  INFO nmhost vorq_nmhost: " + std::string(message) + "\n";
  posix::UniqueFd fd(::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) return;
  std::string_view rest = line;
  while (!rest.empty()) {
    const ssize_t n = ::write(fd.get(), rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

void append_log(std::string_view message) {
  if (const auto folder = ipc::data_dir()) append_log_line(*folder / "logs", message);
}

void log_decline(std::string_view browser, std::string_view site, std::string_view name, std::string_view explanation,
                 bool is_private) {
  append_log(decline_log_text(browser, site, name, explanation, is_private));
}

}  // namespace nmhost
