/*
 * Opens addresses and files through xdg-open, and tells when a finished download's file has
 * vanished. Paths are made absolute, then take the same route as addresses, with a detached thread
 * for each launch. Failures there are only logged, so callers get no result.
 */
#include "store/launch.h"

#include <pthread.h>
#include <sys/stat.h>

#include <cstring>
#include <thread>

#include "core/log.h"
#include "core/url.h"
#include "platform/run_program.h"

namespace launch {
namespace {

logging::Logger logger() { return logging::get("zarodownload::launch"); }

}  // namespace

bool may_open_outside_text(std::string_view text) {
  if (text.empty() || text.front() == '-') return false;
  if (text.front() == '/') return true;
  auto address = url::Url::parse(text);
  return address && (address->scheme() == "http" || address->scheme() == "https");
}

void open_with_system(std::string text) {
  if (text.empty() || text.front() == '-') {
    logger().warn("open: refused a text that could pass as an option");
    return;
  }
  try {
    // The thread owns its text because it may outlive this call.
    std::thread([text = std::move(text)] {
      pthread_setname_np(pthread_self(), "launch");
      // xdg-open ends once the handler is started; reaping it leaves no zombie behind.
      auto pid = platform::spawn_quiet({"xdg-open", text});
      if (!pid) {
        logger().warn("open: xdg-open could not be started: {}", std::strerror(pid.error()));
        return;
      }
      platform::reap(*pid);
    }).detach();
  } catch (const std::system_error& e) {
    logger().warn("open: no thread to run it on: {}", e.what());
  }
}

void open_path_with_system(const std::filesystem::path& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  // If no absolute form can be made, the path goes as given and a leading '-' is refused there.
  open_with_system(std::string(ec ? path.native() : absolute.native()));
}

bool finished_file_gone(store::DownloadStatus status, const std::filesystem::path& file) {
  if (status != store::DownloadStatus::complete) return false;
  struct stat info {};
  if (::stat(file.c_str(), &info) == 0) return false;
  std::error_code ec;
  // With the folder gone too, as on an unmounted drive, the answer is false.
  return std::filesystem::is_directory(file.parent_path(), ec);
}

}  // namespace launch
