#include "store/launch.h"

#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <expected>
#include <thread>

#include "core/log.h"
#include "core/url.h"
#include "store/internal/stored_text.h"

extern char** environ;

namespace launch {
namespace {

constexpr auto kPoll = std::chrono::milliseconds(20);

logging::Logger logger() { return logging::get("zarodownload::launch"); }

// Starts argv with its standard streams on /dev/null; the pid or the errno.
std::expected<pid_t, int> spawn_quiet(const std::vector<std::string>& argv) {
  if (argv.empty()) return std::unexpected(EINVAL);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd = 0; fd <= 2; ++fd) {
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int error = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return std::unexpected(error);
  return pid;
}

void reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

std::string duration_text(std::chrono::nanoseconds d) {
  using namespace std::chrono;
  const auto ns = d.count();
  if (ns % 1'000'000'000 == 0) return std::to_string(ns / 1'000'000'000) + "s";
  auto with_fraction = [](long long whole, long long part, int digits, const char* unit) {
    std::string fraction = std::to_string(part);
    fraction.insert(0, static_cast<std::size_t>(digits) - fraction.size(), '0');
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    return std::to_string(whole) + (fraction.empty() ? "" : "." + fraction) + unit;
  };
  if (ns >= 1'000'000'000) return with_fraction(ns / 1'000'000'000, ns % 1'000'000'000, 9, "s");
  if (ns >= 1'000'000) return with_fraction(ns / 1'000'000, ns % 1'000'000, 6, "ms");
  if (ns >= 1'000) return with_fraction(ns / 1'000, ns % 1'000, 3, "µs");
  return std::to_string(ns) + "ns";
}

bool run_and_wait(const std::vector<std::string>& argv, std::chrono::nanoseconds limit) {
  auto pid = spawn_quiet(argv);
  if (!pid) {
    logger().debug("{}: {}", store::detail::valid_text(argv.empty() ? "" : argv[0]), std::strerror(pid.error()));
    return false;
  }
  const auto started = std::chrono::steady_clock::now();
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(*pid, &status, WNOHANG);
    if (done < 0) {
      if (errno == EINTR) continue;
      logger().warn("a program couldn't be waited for: {}", std::strerror(errno));
      return false;
    }
    if (done == *pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (std::chrono::steady_clock::now() - started >= limit) {
      logger().warn("a program still running after {} was ended", duration_text(limit));
      ::kill(*pid, SIGKILL);
      reap(*pid);
      return false;
    }
    std::this_thread::sleep_for(kPoll);
  }
}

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
    std::thread([text = std::move(text)] {
      pthread_setname_np(pthread_self(), "launch");
      // xdg-open ends once the handler is started; reaping it leaves no zombie behind.
      auto pid = spawn_quiet({"xdg-open", text});
      if (!pid) {
        logger().warn("open: xdg-open could not be started: {}", std::strerror(pid.error()));
        return;
      }
      reap(*pid);
    }).detach();
  } catch (const std::system_error& e) {
    logger().warn("open: no thread to run it on: {}", e.what());
  }
}

void open_path_with_system(const std::filesystem::path& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  open_with_system(std::string(ec ? path.native() : absolute.native()));
}

bool finished_file_gone(store::DownloadStatus status, const std::filesystem::path& file) {
  if (status != store::DownloadStatus::complete) return false;
  struct stat info {};
  if (::stat(file.c_str(), &info) == 0) return false;
  std::error_code ec;
  return std::filesystem::is_directory(file.parent_path(), ec);
}

}  // namespace launch
