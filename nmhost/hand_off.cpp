/*
 * Hands a request to the running program and starts the program when none is there. hand_off tries
 * deliver once; only an unreachable program leads to program_to_start and start_detached, after
 * which the same request is offered again and again until it is taken, fails or the time is up.
 * Each outcome ends as a HostAnswer with a why word for the extension.
 */
#include "nmhost/hand_off.h"

#include "core/bounded_file.h"
#include "core/white_space.h"
#include "ipc/channel_client.h"
#include "core/utf8.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace nmhost {
namespace {

namespace fs = std::filesystem;

// Takes the error first and the why word second, the other way round from refusal_answer. Both are
// strings, so the compiler won't notice a swap.
HostAnswer not_taken(std::string error, std::string why) { return refusal_answer(std::move(why), std::move(error)); }

HostAnswer failed_answer(std::string text) {
  // The why word must be worked out before `text` is moved away in the next step.
  std::string why = text.starts_with("too-large") ? "too-large" : "refused";
  return not_taken(std::move(text), std::move(why));
}

// Only root or this user may be able to change what the host starts.
bool safely_owned(const fs::path& path) {
  struct stat st{};
  // stat follows symbolic links, so the owner and mode checked are those of the file a link leads
  // to.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (st.st_uid != 0 && st.st_uid != ::getuid()) return false;
  // Mode 0644 passes; 0664 doesn't, because the group may write.
  return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::optional<fs::path> read_app_path(const fs::path& file) {
  if (!safely_owned(file)) return std::nullopt;
  // One path.
  constexpr std::size_t kMaxPathFile = 64 * 1024;
  const auto read = files::read_bounded_file(file, kMaxPathFile, "a program's path");
  if (!read) return std::nullopt;
  const std::string& text = *read;
  if (!utf8::valid(text)) return std::nullopt;
  const std::string_view trimmed = white_space::trim(text);
  if (trimmed.empty()) return std::nullopt;
  fs::path program{std::string(trimmed)};
  // The file that names the program and the program itself must both pass the ownership check. A
  // relative path is refused, since it would depend on the folder the host was started in.
  if (!program.is_absolute() || !safely_owned(program)) return std::nullopt;
  return program;
}

std::expected<int, std::string> spawn_detached(const fs::path& program, bool new_session) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  // The browser talks to the host over standard input and output. The started program must not
  // inherit these pipes, or its own output would mix with the framed answers.
  for (int fd = 0; fd <= 2; ++fd) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  sigset_t none;
  sigemptyset(&none);
  // A blocked signal stays blocked across the start of a program, so the child gets an empty mask.
  // It takes effect only with the SETSIGMASK flag below.
  posix_spawnattr_setsigmask(&attributes, &none);
  short flags = POSIX_SPAWN_SETSIGMASK;
  if (new_session) flags |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(&attributes, flags);
  // argv points into this string, which must outlive the spawn call.
  const std::string path = program.string();
  char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // posix_spawn returns the error number itself, so errno isn't consulted.
  if (rc != 0) return std::unexpected(std::string(std::strerror(rc)));
  return pid;
}

}  // namespace

Delivery deliver(const ipc::LaunchRequest& request) {
  auto reply = ipc::send_envelope(request);
  if (!reply) {
    // Only this kind lets hand_off start the program; any other failure is reported as it is.
    if (reply.error().kind == ipc::IpcError::Kind::NotRunning) return {Delivery::Kind::Unreachable, reply.error().text};
    return {Delivery::Kind::Failed, reply.error().text};
  }
  if (white_space::trim(*reply) == "ok") return {Delivery::Kind::Delivered, {}};
  if (reply->empty()) return {Delivery::Kind::Failed, "no answer"};
  return {Delivery::Kind::Failed, std::move(*reply)};
}

std::expected<fs::path, std::string> exe_path() {
  std::error_code ec;
  fs::path path = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::unexpected(ec.message());
  return path;
}

std::expected<fs::path, std::string> exe_dir() {
  auto path = exe_path();
  if (!path) return std::unexpected(std::move(path.error()));
  if (!path->has_parent_path()) return std::unexpected(std::string("no exe dir"));
  return path->parent_path();
}

fs::path program_to_start(const fs::path& host_dir) {
  // Any reason to reject the app-path file, a missing one included, leads to the program beside
  // the host.
  return read_app_path(host_dir / "app-path").value_or(host_dir / "zarodownload");
}

std::expected<int, std::string> start_detached(const fs::path& program) {
  // If the start in a new session fails, a second try does without one. The error reported is that
  // of the second try.
  if (auto pid = spawn_detached(program, true)) return pid;
  auto again = spawn_detached(program, false);
  if (!again) return std::unexpected("cannot start " + program.string() + ": " + again.error());
  return again;
}

HostAnswer hand_off(const ipc::LaunchRequest& request, StartLimits limits) {
  const Delivery first = deliver(request);
  if (first.kind == Delivery::Kind::Delivered) return ok_answer(true);
  if (first.kind == Delivery::Kind::Failed) return failed_answer(first.text);

  const auto dir = exe_dir();
  if (!dir) return not_taken(dir.error(), "not-running");
  const auto pid = start_detached(program_to_start(*dir));
  if (!pid) return not_taken(pid.error(), "not-running");

  const auto started = std::chrono::steady_clock::now();
  // Set once the child has been reaped; waitpid isn't called again after that, as the process id
  // may by then belong to another process.
  bool ended = false;
  for (;;) {
    const auto waited = std::chrono::steady_clock::now() - started;
    // Both limits count from the start of the program. With a total of 20 s and ended_early at 5
    // s, a program that exits after 1 s is still waited on until 5 s have passed, because whoever
    // answers need not be that process.
    if (waited >= limits.total || (ended && waited > limits.ended_early)) break;
    std::this_thread::sleep_for(limits.pause);
    const Delivery offer = deliver(request);
    if (offer.kind == Delivery::Kind::Delivered) return ok_answer(true);
    // The program is up and has answered with something other than "ok", so asking again is
    // pointless and its text goes back at once.
    if (offer.kind == Delivery::Kind::Failed) return failed_answer(offer.text);
    // Reaps the program when it ended; one that runs on is never stopped or waited for.
    if (!ended) ended = ::waitpid(*pid, nullptr, WNOHANG) == *pid;
  }
  return not_taken("Zaro Download did not start", "not-running");
}

}  // namespace nmhost
