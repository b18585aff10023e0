#include "tools/process/tool_process.h"

#include "core/ascii.h"
#include "core/utf8.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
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

// Reads the error stream to its end, line by line; a final line without a line feed counts too.
void watch_errors(std::shared_ptr<ToolProcess::Watch> watch, int fd) {
  std::string pending;
  std::array<char, kReadBuffer> buffer{};
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buffer.data(), static_cast<std::size_t>(n));
    std::size_t start = 0;
    for (std::size_t nl; (nl = pending.find('\n', start)) != std::string::npos; start = nl + 1) {
      add_line(*watch, pending.substr(start, nl - start));
    }
    pending.erase(0, start);
  }
  if (!pending.empty()) add_line(*watch, std::move(pending));
  ::close(fd);
  std::lock_guard lock(watch->mu);
  watch->done = true;
  watch->cv.notify_all();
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
  if (::pipe2(err, O_CLOEXEC) != 0) {
    const auto error = last_error();
    close_fd(out[0]);
    close_fd(out[1]);
    return std::unexpected(ToolError::start(tool, error));
  }

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  // A group of its own, so a stop reaches whatever the tool starts; default signal handling and
  // an empty mask whatever this process has set for itself.
  sigset_t defaults, empty;
  sigemptyset(&empty);
  sigemptyset(&defaults);
  for (const int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD}) sigaddset(&defaults, sig);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &empty);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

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

  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, argv_text[0].c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close_fd(out[1]);
  close_fd(err[1]);
  if (rc != 0) {
    close_fd(out[0]);
    close_fd(err[0]);
    return std::unexpected(ToolError::start(tool, std::error_code(rc, std::system_category())));
  }

  std::unique_ptr<ToolProcess> process(new ToolProcess());
  process->pid_ = pid;
  process->stdout_fd_ = out[0];
  process->tool_ = std::move(tool);
  process->watch_ = std::make_shared<Watch>();
  process->watch_->thread = std::thread(watch_errors, process->watch_, err[0]);
  return process;
}

ToolProcess::~ToolProcess() {
  // The tool is still ours (running or a zombie), so its group id can't belong to anyone else.
  if (pid_ > 0) ::kill(-pid_, SIGKILL);
  if (pid_ > 0 && !reaped_) {
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  close_fd(stdout_fd_);
  // With the whole group gone the error pipe has no writer left, so the watcher ends.
  if (watch_ && watch_->thread.joinable()) watch_->thread.join();
}

int ToolProcess::take_stdout() {
  const int fd = stdout_fd_;
  stdout_fd_ = -1;
  return fd;
}

std::expected<std::optional<int>, std::error_code> ToolProcess::exit_code() {
  if (exit_code_) return exit_code_;
  siginfo_t info{};
  // WNOWAIT: the zombie stays until the record goes, so a group kill never hits a stranger.
  while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    if (errno != EINTR) return std::unexpected(last_error());
  }
  if (info.si_pid == 0) return std::optional<int>{};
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
  if (pid_ > 0) ::kill(-pid_, SIGKILL);
}

ToolError ToolProcess::failure() const {
  {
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
