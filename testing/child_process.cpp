/*
 * Starts, watches and stops child programs for tests, and finds ports and files for them. A runner
 * usually takes a port, spawns a server with its output going to a file, waits until the port
 * accepts connections, and stops the server at the end. The caller's `pid` variable carries the
 * child's state: once a function here has reaped the child through it, it is -1, so a later stop
 * does nothing. Failed system calls are mostly reported as exceptions built from errno.
 */
#include "testing/child_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>

namespace fixture {
namespace {

using namespace std::chrono_literals;

constexpr auto kStartWait = 60s;
constexpr auto kPoll = 10ms;

// Reads errno itself, so cleanup between the failed call and this one has to save and restore it.
[[noreturn]] void throw_errno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// Closes its descriptor on every way out, including a throw, and close-on-exec keeps it out of
// spawned programs.
class Socket {
 public:
  Socket() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    if (fd_ < 0) throw_errno("socket");
  }
  ~Socket() { ::close(fd_); }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

}  // namespace

// Binding to port 0 lets the kernel choose, and `getsockname` tells which port it was. The socket
// closes on return, so the port is no longer reserved.
std::uint16_t free_loopback_port() {
  Socket s;
  sockaddr_in a = loopback(0);
  if (::bind(s.fd(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw_errno("bind 127.0.0.1:0");
  socklen_t len = sizeof a;
  if (::getsockname(s.fd(), reinterpret_cast<sockaddr*>(&a), &len) != 0) throw_errno("getsockname");
  return ntohs(a.sin_port);
}

HeldPort::HeldPort() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  if (fd_ < 0) throw_errno("socket");
  const int on = 1;
  sockaddr_in a = loopback(0);
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  socklen_t len = sizeof a;
  // The `||` chain fixes the order: the reuse option has to be set before the bind, and the port
  // is known only after it.
  if (::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
      ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    // `close` may change errno, so the cause is kept across it. The destructor doesn't run when a
    // constructor throws, which is why the descriptor is closed here.
    const int error = errno;
    ::close(fd_);
    errno = error;
    throw_errno("bind 0.0.0.0:0");
  }
  port_ = ntohs(a.sin_port);
}

HeldPort::~HeldPort() { ::close(fd_); }

// Makes a real connection and drops it at once, so the server sees a client come and go.
bool loopback_accepts(std::uint16_t port) {
  Socket s;
  const sockaddr_in a = loopback(port);
  return ::connect(s.fd(), reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
}

int connect_loopback(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in a = loopback(port);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

std::string read_text_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_text_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Flushing here brings a write error to light while it can still be thrown; the stream's
  // destructor would swallow it. A failed open ends here too.
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

std::optional<std::filesystem::path> find_program(const std::filesystem::path& local, const std::string& name) {
  if (!local.empty() && ::access(local.c_str(), X_OK) == 0) return local;
  const char* path = std::getenv("PATH");
  std::string_view list = path ? path : "/usr/sbin:/usr/bin:/sbin:/bin";
  while (!list.empty()) {
    const auto colon = list.find(':');
    // For the last entry `colon` is npos, and `substr` takes all that is left.
    const auto candidate = std::filesystem::path(list.substr(0, colon)) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

pid_t spawn_child(std::vector<std::string> args, const std::filesystem::path& output, const std::string& input,
                  bool own_group) {
  // Everything the child needs is prepared before fork: only async-signal-safe calls after it.
  std::vector<char*> argv;
  // These pointers borrow the strings of `args`, a by-value parameter that lives until the
  // function returns.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int in_pipe[2] = {-1, -1};
  // Close-on-exec drops the pipe's original ends in the child, while the `dup2` copies on 0, 1 and
  // 2 survive. If the child kept the write end, its stdin would never reach end of file.
  if (::pipe2(in_pipe, O_CLOEXEC) != 0) throw_errno("pipe");
  const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    ::close(in_pipe[0]);
    ::close(in_pipe[1]);
    throw_errno("open " + output.string());
  }
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  // This branch never returns: it becomes the program or leaves with 127, so a failed exec shows
  // as an exit status, not as an exception here.
  if (pid == 0) {
    if (own_group) ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The death signal covers only a parent that dies after `prctl`. A changed parent id means it
    // was gone before that, so the child leaves by itself.
    if (::getppid() != parent) ::_exit(127);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::dup2(in_pipe[0], 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  const int fork_errno = errno;
  if (pid > 0 && own_group) ::setpgid(pid, pid);  // also from here, so the group exists before any kill
  ::close(in_pipe[0]);
  ::close(out);
  if (pid > 0 && !input.empty()) {
    const ssize_t written = ::write(in_pipe[1], input.data(), input.size());
    (void)written;
  }
  ::close(in_pipe[1]);
  // Tested only after the descriptors are closed, so a failed fork leaks none; the saved errno
  // keeps its cause.
  if (pid < 0) {
    errno = fork_errno;
    throw_errno("fork");
  }
  return pid;
}

void stop_child(pid_t& pid, std::chrono::milliseconds wait, bool group) {
  if (pid <= 0) return;
  // A negative id makes `kill` address the process group, which exists only if the child was
  // spawned with `own_group`.
  const pid_t target = group ? -pid : pid;
  ::kill(target, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  int status = 0;
  for (;;) {
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    // An error other than EINTR, such as no such child, also ends the wait, as there is nothing
    // left to reap.
    if (r == pid || (r < 0 && errno != EINTR)) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(target, SIGKILL);
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    std::this_thread::sleep_for(kPoll);
  }
  if (group) ::kill(target, SIGKILL);  // helpers left in the group
  pid = -1;
}

int run_child(std::vector<std::string> args, const std::filesystem::path& output, const std::string& input) {
  const pid_t pid = spawn_child(std::move(args), output, input);
  int status = 0;
  // Waits without a time limit; a signal that interrupts the wait just starts it again.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ChildOutput run_child_for_output(std::vector<std::string> args, const std::string& input) {
  const TempFolder scratch("child-output");
  const std::filesystem::path output = scratch.path() / "output.txt";
  const int status = run_child(std::move(args), output, input);
  // The output is read into the result before `scratch` is destroyed and its folder removed.
  return {status, read_text_file(output)};
}

ChildStart wait_until_listening(pid_t& pid, std::uint16_t port, const std::filesystem::path& output,
                                const std::string& name) {
  const auto deadline = std::chrono::steady_clock::now() + kStartWait;
  for (;;) {
    int status = 0;
    // Exit is tested before the port: if another process owns the port, a connection would succeed
    // although this child is already dead.
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      pid = -1;
      const std::string log = read_text_file(output);
      if (log.find("bind") != std::string::npos || log.find("in use") != std::string::npos)
        return ChildStart::kAddressInUse;
      throw std::runtime_error(name + " exited while starting:\n" + log);
    }
    if (loopback_accepts(port)) return ChildStart::kReady;
    // Some peers (aria2c) go on without the address another process took meanwhile: listening on
    // IPv6 alone, they would never accept on 127.0.0.1.
    if (read_text_file(output).find("Address already in use") != std::string::npos) {
      // The child is still running in this case, so it has to be stopped before the caller can try
      // another port.
      stop_child(pid, std::chrono::seconds(5));
      return ChildStart::kAddressInUse;
    }
    // Tested last, so even a late round tries the port once more before giving up.
    if (std::chrono::steady_clock::now() > deadline) {
      stop_child(pid, std::chrono::seconds(5));
      throw std::runtime_error(name + " did not accept connections on 127.0.0.1:" + std::to_string(port) +
                               " within " + std::to_string(kStartWait.count()) + " s:\n" + read_text_file(output));
    }
    std::this_thread::sleep_for(kPoll);
  }
}

std::string config_quoted(const std::filesystem::path& path) {
  std::string out = "\"";
  for (const char c : path.string()) {
    // The backslash goes in front of the character: `a"b` becomes `"a\"b"`.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

}  // namespace fixture
