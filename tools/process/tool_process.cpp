/*
 * Runs an external tool under a forked keeper process and collects what it writes. spawn prepares
 * pipes, arguments and environment before the fork, the keeper forks again to exec the tool, and
 * the parent returns a record once exec is known to have worked. Standard output goes to the
 * caller through take_output and read_output, while a watcher thread feeds the error stream
 * through the same read_output into Watch, whose lines failure later turns into a message. The
 * keeper stays unreaped until the destructor, which keeps the group id valid for kills.
 */
#include "tools/process/tool_process.h"

#include "core/ascii.h"
#include "core/utf8.h"
#include "platform/exec_status.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace proc {

// Owned jointly by the record and the watcher thread. `mu` guards the two line lists and `done`,
// and `cv` wakes failure() when the watcher has finished.
struct ToolProcess::Watch {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::string> warnings;
  std::deque<std::string> last_lines;
  bool done = false;
  std::thread thread;
};

namespace {

constexpr std::size_t kReadBuffer = 8192;
constexpr std::size_t kMaxLineBytes = 16384;  // a longer line is kept cut, so memory stays bounded

std::error_code last_error() { return {errno, std::system_category()}; }

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

std::string_view trim_text(std::string_view s) { return ascii::trim(s); }

std::string_view strip_repeated(std::string_view s, std::string_view prefix) {
  while (s.starts_with(prefix)) s.remove_prefix(prefix.size());
  return s;
}

// Files one error line under both limits: warnings keep the first 50, last_lines the newest 20,
// and a warning can land in both. Decoding comes after the cut because cutting at 16384 bytes can
// split a character, and before the lock so that readers wait only for the list changes.
void add_line(ToolProcess::Watch& watch, std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > kMaxLineBytes) line.resize(kMaxLineBytes);
  line = utf8::lossy(line);
  std::lock_guard lock(watch.mu);
  if (line.size() >= 8 && line.starts_with("WARNING:") && watch.warnings.size() < kMaxWarnings) {
    watch.warnings.emplace_back(trim_text(std::string_view(line).substr(8)));
  }
  if (watch.last_lines.size() == kLastLines) watch.last_lines.pop_front();
  watch.last_lines.push_back(std::move(line));
}

// Hands over what the stream holds now, without waiting for more; false when `sink` refused.
bool drain(int fd, const std::function<bool(std::string_view)>& sink) {
  // Without O_NONBLOCK the last read would hang whenever a process outside the group still holds
  // the write end: the pipe would be empty but not at its end.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK) == 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  std::array<char, kReadBuffer> buffer{};
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return true;
    if (!sink(std::string_view(buffer.data(), static_cast<std::size_t>(n)))) return false;
  }
}

// Reads the error stream line by line until the tool has ended; a final line without a line feed
// counts too.
void watch_errors(std::shared_ptr<ToolProcess::Watch> watch, ToolProcess::Output stream) {
  // The line read so far, at most kMaxLineBytes of it: the rest of a longer one is skipped.
  std::string pending;
  bool cut = false;
  const auto take = [&](std::string_view piece) {
    for (std::size_t nl; (nl = piece.find('\n')) != std::string_view::npos; piece.remove_prefix(nl + 1)) {
      // `pending` never exceeds kMaxLineBytes, so the subtraction can't wrap. With 16380 bytes
      // held and 10 more before the line feed, 4 are appended and 6 dropped.
      if (!cut) pending.append(piece.substr(0, std::min(nl, kMaxLineBytes - pending.size())));
      add_line(*watch, std::move(pending));
      pending.clear();
      cut = false;
    }
    if (!cut) {
      pending.append(piece.substr(0, std::min(piece.size(), kMaxLineBytes - pending.size())));
      cut = pending.size() >= kMaxLineBytes;
    }
    return true;
  };
  (void)read_output(stream, take);
  if (!pending.empty()) add_line(*watch, std::move(pending));
  std::lock_guard lock(watch->mu);
  watch->done = true;
  watch->cv.notify_all();
}

int open_pidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

int exit_status_of(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

// What the keeper needs after the fork, all made before it.
struct KeeperPlan {
  const char* program;
  char* const* argv;
  char* const* envp;
  int devnull;
  int out;
  int err;
  int exec_status;  // carries exec's errno; closed by a successful exec
  int owner;        // pidfd of this process, or -1
};

// The keeper, in the forked child: only async-signal-safe calls. It leads the group, starts the
// tool, and holds nothing else of this process (no stream of the tool, no file, no lock). When
// the owner ends it kills the group, itself included; when the tool ends it ends with its status.
[[noreturn]] void run_keeper(const KeeperPlan& plan) {
  ::setpgid(0, 0);
  // Handlers of the parent must not run in the child, and ignored signals would stay ignored
  // across exec, so each is put back to its default. SIGKILL and SIGSTOP can't be changed.
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  sigemptyset(&defaults.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &defaults, nullptr);
  }
  sigset_t empty;
  sigemptyset(&empty);
  ::sigprocmask(SIG_SETMASK, &empty, nullptr);
  // Taken before the fork so the tool can compare it with getppid: had the keeper died before
  // prctl ran, the death signal would never come, and the changed parent gives that away.
  const pid_t keeper = ::getpid();
  const pid_t tool = ::fork();
  if (tool < 0) {
    platform::report_exec_error(plan.exec_status, errno);
    ::_exit(127);
  }
  if (tool == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != keeper) ::_exit(127);
    ::dup2(plan.devnull, 0);
    ::dup2(plan.out, 1);
    ::dup2(plan.err, 2);
    // Everything else this process had open closes on exec, the status pipe with it.
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    ::execve(plan.program, plan.argv, plan.envp);
    platform::report_exec_error(plan.exec_status, errno);
    ::_exit(127);
  }
  ::dup2(plan.devnull, 0);
  ::dup2(plan.devnull, 1);
  ::dup2(plan.devnull, 2);
  // The owner's pidfd moves to 3 so that one close_range from 4 can drop everything else, the
  // tool's pipes included. A keeper that held those write ends would keep the streams open after
  // the tool's end.
  int owner = -1;
  if (plan.owner >= 0) owner = ::dup2(plan.owner, 3) == 3 ? 3 : -1;
  ::close_range(owner == 3 ? 4 : 3, ~0U, 0);
  const int tool_ended = owner >= 0 ? open_pidfd(tool) : -1;
  if (tool_ended >= 0) {
    // Either event wakes the keeper. Signal target 0 means its own group, so an ended owner takes
    // keeper and tool together; an ended tool leads on to the waitpid that collects its status.
    pollfd watched[2] = {{owner, POLLIN, 0}, {tool_ended, POLLIN, 0}};
    for (;;) {
      if (::poll(watched, 2, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (watched[0].revents != 0) ::kill(0, SIGKILL);
      if (watched[1].revents != 0) break;
    }
  }
  int status = 0;
  while (::waitpid(tool, &status, 0) < 0) {
    if (errno != EINTR) ::_exit(127);
  }
  ::_exit(exit_status_of(status));
}

}  // namespace

bool is_cookie_error(std::string_view text) {
  static constexpr std::array<std::string_view, 9> kMarks = {
      "cookie database", "cookies database", "decrypt",     "unknown cookie version", "keyring",
      "secretstorage",   "kwallet",          "local state", "failed to load cookies"};
  const std::string lower = ascii::lower(text);
  for (const auto mark : kMarks) {
    if (lower.find(mark) != std::string::npos) return true;
  }
  return false;
}

std::string failure_message(const std::vector<std::string>& last_lines, const std::vector<std::string>& warnings) {
  const std::string* taken = nullptr;
  for (auto it = last_lines.rbegin(); it != last_lines.rend(); ++it) {
    if (it->size() >= 6 && it->starts_with("ERROR:")) {
      taken = &*it;
      break;
    }
  }
  if (!taken && !last_lines.empty()) taken = &last_lines.back();
  if (!taken) return "it stopped without saying why";
  std::string message(trim_text(strip_repeated(*taken, "ERROR:")));

  // Accepts only cookie-related text the message doesn't already contain, so the bracket never
  // repeats it. The message "Unable to open page" with the warning "could not decrypt value" gives
  // "Unable to open page (could not decrypt value)".
  const auto fits = [&](std::string_view text) {
    return is_cookie_error(text) && text != message && message.find(text) == std::string::npos;
  };
  std::optional<std::string> extra;
  for (const auto& warning : warnings) {
    if (fits(warning)) {
      extra = warning;
      break;
    }
  }
  if (!extra) {
    for (const auto& line : last_lines) {
      const std::string_view text = trim_text(strip_repeated(strip_repeated(line, "ERROR:"), "WARNING:"));
      if (fits(text)) {
        extra = std::string(text);
        break;
      }
    }
  }
  if (extra) message += " (" + *extra + ")";
  return message;
}

std::expected<std::unique_ptr<ToolProcess>, ToolError> ToolProcess::spawn(const Command& command, std::string tool) {
  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  if (::pipe2(out, O_CLOEXEC) != 0) return std::unexpected(ToolError::start(tool, last_error()));
  posix::UniqueFd out_read(out[0]), out_write(out[1]);
  if (::pipe2(err, O_CLOEXEC) != 0) return std::unexpected(ToolError::start(tool, last_error()));
  posix::UniqueFd err_read(err[0]), err_write(err[1]);
  auto exec_status = platform::open_exec_status();
  if (!exec_status) return std::unexpected(ToolError::start(tool, std::error_code(exec_status.error(), std::system_category())));
  posix::UniqueFd devnull(::open("/dev/null", O_RDWR | O_CLOEXEC));
  if (!devnull) return std::unexpected(ToolError::start(tool, last_error()));
  // Where pidfds are missing the keeper only waits for the tool.
  const posix::UniqueFd owner(open_pidfd(::getpid()));

  // Strings are built before the fork, since the child of a threaded process may find the heap
  // locked. Pointers are taken only after argv_text is complete: a growing vector moves its
  // strings, and with short ones their bytes.
  std::vector<std::string> argv_text;
  argv_text.push_back(command.program.string());
  argv_text.insert(argv_text.end(), command.args.begin(), command.args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_text = child_environment(command);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  const KeeperPlan plan{argv_text[0].c_str(), argv.data(), envp.data(), devnull.get(),
                        out_write.get(),      err_write.get(), exec_status->write.get(), owner ? owner.get() : -1};

  const pid_t pid = ::fork();
  if (pid < 0) return std::unexpected(ToolError::start(tool, last_error()));
  if (pid == 0) run_keeper(plan);
  // Also here, so the group is there whichever of the two runs first.
  ::setpgid(pid, pid);
  // This process must give up its write ends, or its own reads would never see the end of either
  // stream.
  out_write.reset();
  err_write.reset();
  if (const auto exec_error = platform::wait_for_exec(*exec_status, pid))
    return std::unexpected(ToolError::start(tool, std::error_code(*exec_error, std::system_category())));

  std::unique_ptr<ToolProcess> process(new ToolProcess());
  process->pid_ = pid;
  process->stdout_fd_ = out_read.release();
  // This pidfd follows the keeper, which normally exits right after the tool; where it can't be
  // opened, readers fall back to the end of the stream.
  process->ended_fd_.reset(open_pidfd(pid));
  process->tool_ = std::move(tool);
  process->watch_ = std::make_shared<Watch>();
  Output errors{std::move(err_read), posix::UniqueFd(process->ended_fd_ ? ::fcntl(process->ended_fd_.get(), F_DUPFD_CLOEXEC, 0) : -1)};
  process->watch_->thread = std::thread(watch_errors, process->watch_, std::move(errors));
  return process;
}

ToolProcess::~ToolProcess() {
  // The keeper is still ours (running or a zombie), so its group id can't belong to anyone else.
  if (pid_ > 0) ::kill(-pid_, SIGKILL);
  if (pid_ > 0 && !reaped_) {
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  close_fd(stdout_fd_);
  // The keeper's end ends the watcher's read.
  if (watch_ && watch_->thread.joinable()) watch_->thread.join();
}

// The exchange leaves -1 behind, so a second call gives an empty stream and the destructor can't
// close what the caller owns. `ended` is a duplicate, which lets a read outlive the record.
ToolProcess::Output ToolProcess::take_output() {
  Output output{posix::UniqueFd(std::exchange(stdout_fd_, -1)), {}};
  if (output.stream && ended_fd_) output.ended.reset(::fcntl(ended_fd_.get(), F_DUPFD_CLOEXEC, 0));
  return output;
}

std::expected<std::optional<int>, std::error_code> ToolProcess::exit_code() {
  if (exit_code_) return exit_code_;
  siginfo_t info{};
  // WNOWAIT: the zombie stays until the record goes, so a group kill never hits a stranger.
  while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    if (errno != EINTR) return std::unexpected(last_error());
  }
  // With WNOHANG waitid also succeeds while the keeper still runs, leaving the zeroed si_pid
  // untouched; that is the only sign that nothing ended yet.
  if (info.si_pid == 0) return std::optional<int>{};
  // The status is the keeper's, which passes on the tool's: a tool killed by SIGKILL shows as a
  // normal exit with 137, and a keeper killed itself gives 128 + 9, the same 137.
  exit_code_ = info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
  return exit_code_;
}

std::expected<int, std::error_code> ToolProcess::wait() {
  if (exit_code_) return *exit_code_;
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) != 0) {
    if (errno != EINTR) return std::unexpected(last_error());
  }
  exit_code_ = info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
  return *exit_code_;
}

void ToolProcess::kill_group() {
  // The guard matters because pid_ starts at -1, and its negation would address process 1.
  if (pid_ > 0) ::kill(-pid_, SIGKILL);
}

ReadEnd read_output(ToolProcess::Output& output, const std::function<bool(std::string_view)>& sink,
                   std::optional<std::chrono::steady_clock::time_point> deadline) {
  const int stream = output.stream.get();
  const int ended = output.ended.get();
  bool stream_open = stream >= 0;
  std::array<char, kReadBuffer> buffer{};
  for (;;) {
    int wait_ms = -1;
    if (deadline) {
      // Rounded up so that 0.3 ms left waits 1 ms; rounding down would give 0 and report the
      // deadline early. The cap keeps the count within int, and a longer deadline is simply waited
      // for in several rounds.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return ReadEnd::Deadline;
      wait_ms = static_cast<int>(std::min<std::int64_t>(left.count(), 1 << 30));
    }
    // poll skips negative descriptors. Once the stream has ended it must leave the set, or its
    // hang-up would wake every round and spin until the tool ends.
    pollfd watched[2] = {{stream_open ? stream : -1, POLLIN, 0}, {ended, POLLIN, 0}};
    if (!stream_open && ended < 0) return ReadEnd::Ended;
    const int ready = ::poll(watched, 2, wait_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return ReadEnd::Ended;
    }
    if (ready == 0) continue;
    if (watched[1].revents != 0) {
      // Everything the tool wrote is in the pipe by now; a writer that left the group is not waited for.
      if (stream_open && !drain(stream, sink)) return ReadEnd::Refused;
      return ReadEnd::Ended;
    }
    if (watched[0].revents != 0) {
      const ssize_t n = ::read(stream, buffer.data(), buffer.size());
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) {
        stream_open = false;
        if (ended < 0) return ReadEnd::Ended;
        continue;
      }
      if (!sink(std::string_view(buffer.data(), static_cast<std::size_t>(n)))) return ReadEnd::Refused;
    }
  }
}

ToolError ToolProcess::failure() const {
  {
    // The inner block releases the lock before last_lines() and warnings() take it again, as
    // std::mutex can't be locked twice by one thread.
    std::unique_lock lock(watch_->mu);
    watch_->cv.wait_for(lock, std::chrono::seconds(2), [&] { return watch_->done; });
  }
  return ToolError::failed(tool_, failure_message(last_lines(), warnings()));
}

std::vector<std::string> ToolProcess::warnings() const {
  std::lock_guard lock(watch_->mu);
  return watch_->warnings;
}

std::vector<std::string> ToolProcess::last_lines() const {
  std::lock_guard lock(watch_->mu);
  return {watch_->last_lines.begin(), watch_->last_lines.end()};
}

}  // namespace proc
