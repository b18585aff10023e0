/*
 * Starts child processes and follows them with waitpid. run_and_wait polls the child it started
 * until it ends or the limit passes. A caller of spawn_quiet gets the pid and with it the duty to
 * wait for the child, which reap does by blocking.
 */
#include "platform/run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "core/log.h"
#include "core/utf8.h"

extern char** environ;

namespace platform {
namespace {

constexpr auto kPoll = std::chrono::milliseconds(20);

logging::Logger logger() { return logging::get("zarodownload::launch"); }

}  // namespace

std::expected<pid_t, int> spawn_quiet(const std::vector<std::string>& argv) {
  if (argv.empty()) return std::unexpected(EINVAL);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd = 0; fd <= 2; ++fd) {
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  // The pointers borrow from `argv`, which outlives the call, and the list has to end with a null
  // pointer.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp returns the error number itself, so errno isn't consulted.
  const int error = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return std::unexpected(error);
  return pid;
}

void reap(pid_t pid) {
  int status = 0;
  // Only a wait interrupted by a signal is repeated; another failure, such as no such child, ends
  // the loop.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

std::string duration_text(std::chrono::nanoseconds d) {
  using namespace std::chrono;
  const auto ns = d.count();
  if (ns % 1'000'000'000 == 0) return std::to_string(ns / 1'000'000'000) + "s";
  // Zeros are padded in front before the trailing ones are cut: 1'050'000'000 ns has the part
  // 50'000'000, which becomes 050000000 and gives "1.05s"; unpadded it would read "1.5s".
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
    logger().debug("{}: {}", utf8::lossy(argv.empty() ? "" : argv[0]), std::strerror(pid.error()));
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
    // A child ended by a signal has no exit code and counts as failed.
    if (done == *pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // Tested after waitpid, so a child that has already ended is judged by its exit code even when
    // the limit has passed.
    if (std::chrono::steady_clock::now() - started >= limit) {
      logger().warn("a program still running after {} was ended", duration_text(limit));
      ::kill(*pid, SIGKILL);
      // SIGKILL can't be caught or ignored, so this blocking wait follows a child already bound to
      // end.
      reap(*pid);
      return false;
    }
    std::this_thread::sleep_for(kPoll);
  }
}

}  // namespace platform
