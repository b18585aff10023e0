/*
 * Runs an X server as a child process for the life of an object. The constructor forks, executes
 * Xvfb and blocks until the server reports its display number through a pipe; the destructor ends
 * the child and reaps it.
 */
#include "testing/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "testing/child_process.h"

namespace fixture {
namespace {

std::optional<std::string> xvfb_path() {
  auto found = find_program("/usr/bin/Xvfb", "Xvfb");
  if (!found) return std::nullopt;
  return found->string();
}

}  // namespace

bool Xvfb::available() { return xvfb_path().has_value(); }

Xvfb::Xvfb(std::string screen) {
  const auto program = xvfb_path();
  if (!program) throw std::runtime_error("Xvfb is not installed");
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // The write end must survive exec: duplicate it without close-on-exec.
    const int out = dup(fds[1]);
    const std::string fd_text = std::to_string(out);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0), dup2(null, 1), dup2(null, 2);
    execl(program->c_str(), "Xvfb", "-displayfd", fd_text.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
          "-noreset", static_cast<char*>(nullptr));
    // Reached only when exec failed; _exit skips the exit handlers and stdio buffers copied from
    // the parent.
    _exit(127);
  }
  // With the parent's write end closed, a child that dies early gives end of file at once instead
  // of a wait for the timeout.
  close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  // Xvfb writes the display number once it accepts clients.
  while (poll(&p, 1, 20000) > 0) {
    char buffer[32];
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    number.append(buffer, static_cast<std::size_t>(n));
    // The number may come in pieces: "4" then "2\n" ends the loop and gives ":42".
    if (number.find('\n') != std::string::npos) break;
  }
  close(fds[0]);
  while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
  // A throwing constructor runs no destructor, so the child is killed and reaped here.
  if (number.empty()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    throw std::runtime_error("Xvfb did not start");
  }
  display_ = ":" + number;
}

Xvfb::~Xvfb() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

}  // namespace fixture
