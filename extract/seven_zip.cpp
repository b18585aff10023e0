#include "extract/seven_zip.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "core/lower_case.h"
#include "core/log.h"
#include "core/unique_fd.h"
#include "extract/internal/name_text.h"
#include "extract/safe_writer.h"
#include "extract/tree_walk.h"
#include "extract/volumes.h"
#include "platform/exec_status.h"

namespace extract::external {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

logging::Logger logger() { return logging::get("zarodownload::extract::external"); }

bool is_program(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

struct Tally {
  std::uint64_t bytes = 0;
  std::uint64_t entries = 0;
};

// What 7-Zip has written so far (links not followed).
Tally tally(const fs::path& root) {
  Tally out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    out.entries += 1;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) out.bytes += static_cast<std::uint64_t>(st.st_size);
  }
  return out;
}

struct Child {
  pid_t pid = -1;
  posix::UniqueFd input;   // its standard input
  posix::UniqueFd errors;  // its standard error
};

Result<Child> start(const std::vector<std::string>& args) {
  // Input over a socket pair, so a password sent to a child that already ended can't raise SIGPIPE.
  int in[2], err[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0) {
    return std::unexpected(io_errno(errno, "starting 7-Zip"));
  }
  posix::UniqueFd in_read(in[0]), in_write(in[1]);
  if (::pipe2(err, O_CLOEXEC) != 0) return std::unexpected(io_errno(errno, "starting 7-Zip"));
  posix::UniqueFd err_read(err[0]), err_write(err[1]);
  auto exec_status = platform::open_exec_status();
  if (!exec_status) return std::unexpected(io_errno(exec_status.error(), "starting 7-Zip"));
  posix::UniqueFd null_fd(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  if (!null_fd) return std::unexpected(io_errno(errno, "opening /dev/null"));
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) return std::unexpected(io_errno(errno, "starting 7-Zip"));
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec. A session of its own: no terminal to ask for a
    // password on, and one process group to end together.
    ::setsid();
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    ::dup2(in_read.get(), 0);
    ::dup2(null_fd.get(), 1);
    ::dup2(err_write.get(), 2);
    ::execv(argv[0], argv.data());
    platform::report_exec_error(exec_status->write.get(), errno);
    ::_exit(127);
  }
  if (const auto exec_error = platform::wait_for_exec(*exec_status, pid))
    return std::unexpected(io_errno(*exec_error, "starting " + args.front()));
  return Child{pid, std::move(in_write), std::move(err_read)};
}

// Reads what is waiting on the error pipe; false at its end.
bool drain(int fd, std::string& into) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      if (into.size() < 65536) into.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n != 0;  // EAGAIN: more may come
  }
}

// The sandbox: everything read-only but the run's folder, no network, no other process visible.
std::vector<std::string> sandbox_args(const fs::path& bubblewrap, const std::optional<fs::path>& writable) {
  std::vector<std::string> args = {bubblewrap.string(), "--ro-bind", "/", "/", "--dev", "/dev", "--proc", "/proc"};
  if (writable) args.insert(args.end(), {"--bind", writable->string(), writable->string()});
  args.insert(args.end(), {"--unshare-all", "--die-with-parent", "--cap-drop", "ALL", "--"});
  return args;
}

// Whether `archive` is one part of a multi-volume set: named as a part, or an old-style first
// part (base.rar) with its second part (base.r00) beside it.
bool part_of_a_set(const fs::path& archive) {
  const auto volume = volumes::parse_volume_name(archive.filename().string());
  if (!volume) return false;
  if (volume->style != volumes::VolumeStyle::old_rar || volume->number > 1) return true;
  std::error_code ec;
  fs::path second = archive;
  return fs::exists(second.replace_extension(".r00"), ec) || fs::exists(second.replace_extension(".R00"), ec);
}

// The first line of what a program said, for the log.
std::string first_line(std::string_view text) {
  const std::size_t end = text.find('\n');
  return std::string(text.substr(0, std::min(end, std::size_t{200})));
}

}  // namespace

std::optional<fs::path> find_in_path(std::string_view name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  const std::string_view folders(path);
  std::size_t start = 0;
  while (start <= folders.size()) {
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    const fs::path folder(std::string(folders.substr(start, end - start)));
    if (folder.is_absolute() && is_program(folder / name)) return folder / name;
    start = end + 1;
  }
  return std::nullopt;
}

std::optional<fs::path> find_bubblewrap() { return find_in_path("bwrap"); }

bool sandbox_works(const fs::path& bubblewrap) {
  std::vector<std::string> args = sandbox_args(bubblewrap, std::nullopt);
  args.emplace_back("/bin/true");
  auto child = start(args);
  if (!child) {
    logger().warn("extract: bubblewrap can't be started ({}); 7-Zip won't run", child.error().detail);
    return false;
  }
  child->input.reset();
  std::string errors;
  static_cast<void>(drain(child->errors.get(), errors));  // blocking: to its end
  int status = -1;
  while (::waitpid(child->pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  logger().warn("extract: bubblewrap can't build a sandbox here ({}); 7-Zip won't run", first_line(errors));
  return false;
}

std::optional<fs::path> find_7zip() {
  for (const char* name : {"7zz", "7z", "7za"}) {
    if (auto found = find_in_path(name)) return found;
  }
  return std::nullopt;
}

std::vector<std::string> command_line(const fs::path& bubblewrap, const fs::path& program, const fs::path& archive,
                                      const fs::path& root, bool password_given) {
  std::vector<std::string> args = sandbox_args(bubblewrap, root);
  args.push_back(program.string());
  for (const char* arg : {"x", "-y", "-bso0", "-bsp0"}) args.emplace_back(arg);
  // Without a password an empty one, so 7-Zip never waits; with one, it reads it from its input.
  if (!password_given) args.emplace_back("-p");
  args.push_back("-o" + root.string());
  args.emplace_back("--");
  args.push_back(archive.string());
  return args;
}

ExtractError classify_failure(std::string_view error_output, bool password_given, bool volume_set) {
  const std::string text = utf8::to_lower(detail::repair_utf8(error_output));
  if (text.find("wrong password") != std::string::npos || text.find("encrypted") != std::string::npos) {
    return error_of(password_given ? ErrorKind::wrong_password : ErrorKind::needs_password);
  }
  if (text.find("missing volume") != std::string::npos) return missing_volume(0);
  // A set whose last parts are absent ends early the way a single archive cut short does; only
  // the set's is a missing volume.
  if (text.find("unexpected end of archive") != std::string::npos) {
    return volume_set ? missing_volume(0) : damaged("unexpected end of archive");
  }
  if (text.find("cannot open the file as archive") != std::string::npos) return error_of(ErrorKind::not_archive);
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = std::string_view(text).substr(start, end - start);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front()))) line.remove_prefix(1);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.remove_suffix(1);
    if (!line.empty()) return damaged(std::string(line));
    start = end + 1;
  }
  return damaged("7-Zip failed");
}

Result<void> run_7zip(const fs::path& program, const fs::path& bubblewrap, const fs::path& archive, Extraction& run,
                      const std::optional<std::string>& password) {
  logger().info("extract: {} x {}", program.string(), archive.string());
  auto child = start(command_line(bubblewrap, program, archive, run.root, password.has_value()));
  if (!child) return std::unexpected(child.error());
  if (password) {
    const std::string line = *password + "\n";
    // Far below the socket's buffer; a child that ended early just loses it.
    [[maybe_unused]] const ssize_t n = ::send(child->input.get(), line.data(), line.size(), MSG_NOSIGNAL);
  }
  child->input.reset();
  ::fcntl(child->errors.get(), F_SETFL, O_NONBLOCK);

  std::string errors;
  std::optional<ExtractError> stopped_by_us;
  std::optional<int> status;
  auto next_tally = Clock::now();
  bool open = true;
  while (open) {
    pollfd watch{child->errors.get(), POLLIN, 0};
    ::poll(&watch, 1, 100);
    open = drain(child->errors.get(), errors);
    siginfo_t ended{};
    if (!status && ::waitid(P_PID, static_cast<id_t>(child->pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        ended.si_pid == child->pid) {
      // Whatever it left running goes with it (the group still exists until it is reaped), so the
      // pipe ends.
      ::kill(-child->pid, SIGKILL);
      int code = 0;
      while (::waitpid(child->pid, &code, 0) < 0 && errno == EINTR) {
      }
      status = code;
    }
    if (stopped_by_us || status) continue;  // wait for every holder of the pipe to be gone
    if (run.stopped()) {
      stopped_by_us = error_of(ErrorKind::cancelled);
    } else if (Clock::now() >= next_tally) {
      next_tally = Clock::now() + std::chrono::milliseconds(250);
      const Tally now = tally(run.root);
      if (now.entries > run.max_entries) stopped_by_us = error_of(ErrorKind::too_many_entries);
      if (now.bytes > run.limit) {
        stopped_by_us = ExtractError{.kind = ErrorKind::too_large, .written = now.bytes, .limit = run.limit};
      }
    }
    if (stopped_by_us) ::kill(-child->pid, SIGKILL);
  }
  if (!status) {
    int code = 0;
    while (::waitpid(child->pid, &code, 0) < 0 && errno == EINTR) {
    }
    status = code;
  }
  if (stopped_by_us) return std::unexpected(*stopped_by_us);
  if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
    return std::unexpected(classify_failure(errors, password.has_value(), part_of_a_set(archive)));
  }
  // A last look catches a bomb that finished between two tallies.
  const Tally done = tally(run.root);
  if (done.entries > run.max_entries) return std::unexpected(error_of(ErrorKind::too_many_entries));
  if (done.bytes > run.limit) {
    return std::unexpected(ExtractError{.kind = ErrorKind::too_large, .written = done.bytes, .limit = run.limit});
  }
  auto removed = safe::audit_tree(run.root, 64);
  if (!removed) return std::unexpected(removed.error());
  for (const Skipped& item : *removed) safe::skip(run, item.name, item.reason);
  return {};
}

}  // namespace extract::external
