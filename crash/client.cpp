/*
 * Starts the monitor process, connects to it over a sequenced-packet Unix socket and sends it
 * records. start spawns the child, then retries connect until the child listens, ends or five
 * seconds pass; connect accepts only the expected process as peer. The send functions hand their
 * records to wire::send_message, and a panic, freeze or closing notice is followed by a ping whose
 * answer is awaited. Requests, records and answers share the one socket that the CrashClient owns.
 */
#include "crash/client.h"

#include "core/log.h"
#include "core/decimal_number.h"
#include "crash/internal/wire.h"
#include "crash/socket_path.h"

#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace crash {

namespace {

logging::Logger client_log() { return logging::get("vorq_crash::client"); }

// The first occurrence decides: "--data a --data b" gives "a". The next argument is taken as it
// stands, even if it begins with dashes.
std::optional<std::string> value_after(std::span<const std::string> args, std::string_view flag) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] != flag) continue;
    if (i + 1 >= args.size()) return std::nullopt;
    return args[i + 1];
  }
  return std::nullopt;
}

std::optional<std::uint32_t> parse_pid(std::string_view text) {
  const auto value = decimal::read_unsigned(text, 0xFFFFFFFFu);
  if (!value) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

// A connected socket, or the error of the attempt.
std::expected<int, std::string> connect_to(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(std::string(std::strerror(errno)));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address was zeroed and the copy leaves the last byte alone, so the path stays
  // null-terminated.
  std::memcpy(address.sun_path, path.data(), std::min(path.size(), sizeof address.sun_path - 1));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
  std::string error = std::strerror(errno);
  ::close(fd);
  return std::unexpected(error);
}

// Takes messages until one of kind want arrives and drops the others. The time left is worked out
// anew each round, so unrelated messages do not extend the wait: with 10,000 ms allowed and a
// stray message after 4,000, the next receive gets about 6,000. False on timeout or a failed
// receive.
bool wait_for_answer(int fd, std::uint32_t want, void* buffer, std::size_t capacity,
                     int timeout_ms) {
  std::uint32_t kind = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    const long got =
        wire::receive_message(fd, kind, buffer, capacity, static_cast<int>(left.count()));
    if (got < 0) return false;
    if (kind == want) return true;
  }
}

}  // namespace

std::optional<MonitorArgs> parse_monitor_args(std::span<const std::string> args) {
  auto socket = value_after(args, "--crash-monitor");
  auto data = value_after(args, "--data");
  auto parent_text = value_after(args, "--parent");
  if (!socket || !data || !parent_text) return std::nullopt;
  auto parent = parse_pid(*parent_text);
  if (!parent) return std::nullopt;
  return MonitorArgs{*socket, std::filesystem::path(*data), *parent};
}

// Takes over the socket; the destructor closes it, but neither ends nor reaps the monitor.
CrashClient::CrashClient(int socket, pid_t monitor, MonitorWaits waits)
    : socket_(socket), monitor_pid_(monitor), waits_(waits) {}

std::expected<std::unique_ptr<CrashClient>, std::string> CrashClient::connect(
    const std::string& socket_path, pid_t monitor, MonitorWaits waits) {
  auto connected = connect_to(socket_path);
  if (!connected) return std::unexpected(connected.error());
  ucred peer{};
  socklen_t size = sizeof peer;
  // The kernel supplies the peer's credentials, so the check does not rest on what the peer says.
  // A different user or pid is refused and the new socket closed.
  if (::getsockopt(*connected, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
      peer.uid != ::getuid() || peer.pid != monitor) {
    ::close(*connected);
    return std::unexpected("another process listens at " + socket_path);
  }
  return std::unique_ptr<CrashClient>(new CrashClient(*connected, monitor, waits));
}

CrashClient::~CrashClient() { ::close(socket_); }

std::unique_ptr<CrashClient> CrashClient::start(const std::filesystem::path& executable,
                                                const std::filesystem::path& data_folder) {
  const pid_t self = ::getpid();
  auto path = monitor::socket_path(static_cast<std::uint32_t>(self), data_folder);
  if (!path) {
    client_log().warn("crash monitor didn't start: {}", path.error());
    return nullptr;
  }
  std::vector<std::string> args = {executable.string(), "--crash-monitor", path->string(),
                                   "--data",            data_folder.string(), "--parent",
                                   std::to_string(self)};
  std::vector<char*> argv;
  // argv points into the strings of args, so args must not change from here until the spawn.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  // posix_spawn returns the error number itself instead of reporting through errno.
  if (const int error = posix_spawn(&child, executable.c_str(), nullptr, nullptr, argv.data(),
                                    environ)) {
    client_log().warn("crash monitor didn't start: {}", std::strerror(error));
    return nullptr;
  }
  // Only the monitor may trace this process (where the system restricts tracing to ancestors).
  ::prctl(PR_SET_PTRACER, static_cast<unsigned long>(child), 0, 0, 0);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  std::string last_error;
  while (true) {
    // The child needs time to create its socket, so early failures are normal. The try comes
    // before the deadline test, so at least one is made.
    auto connected = connect(path->string(), child);
    if (connected) {
      client_log().info("crash monitor {} listening", child);
      return std::move(*connected);
    }
    last_error = connected.error();
    // Past the deadline the child is killed and then waited for, so it leaves no zombie.
    if (std::chrono::steady_clock::now() >= deadline) {
      client_log().warn("crash monitor didn't answer: {}", last_error);
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
      return nullptr;
    }
    int status = 0;
    // WNOHANG returns at once: a child that has ended is reaped here, and the retries stop early.
    if (::waitpid(child, &status, WNOHANG) == child) {
      client_log().warn("crash monitor exited before it listened");
      return nullptr;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
}

void CrashClient::send_session(const Session& session) {
  const std::string payload = encode(session);
  wire::send_message(socket_, static_cast<std::uint32_t>(MessageKind::Session), payload.data(),
                     payload.size());
}

// The socket keeps message order, so the ping reaches the monitor after the record. A failed send
// skips the wait, and a timeout simply returns.
void CrashClient::send_and_ping(MessageKind kind, const std::string& payload) {
  if (!wire::send_message(socket_, static_cast<std::uint32_t>(kind), payload.data(),
                          payload.size()))
    return;
  if (!wire::send_message(socket_, wire::kPing, nullptr, 0)) return;
  char answer[16];
  wait_for_answer(socket_, wire::kPong, answer, sizeof answer, waits_.answer_ms);
}

void CrashClient::send_panic(const Panic& panic) {
  Panic sent = panic;
  // The frame must fit one packet: a very long backtrace loses its tail.
  const std::size_t room = wire::kMaxPayload - 4096;
  if (sent.backtrace.size() + sent.message.size() > room) {
    // The message is cut to half the room at most and the backtrace gets what is left. With a room
    // of 60,000, a message of 40,000 and a backtrace of 50,000 become 30,000 each; a message of
    // 1,000 stays whole and leaves 59,000.
    sent.message.resize(std::min(sent.message.size(), room / 2));
    sent.backtrace.resize(std::min(sent.backtrace.size(), room - sent.message.size()));
  }
  send_and_ping(MessageKind::Panic, encode(sent));
}

void CrashClient::send_freeze(const Freeze& freeze) {
  send_and_ping(MessageKind::Freeze, encode(freeze));
}

void CrashClient::send_closing() { send_and_ping(MessageKind::Closing, {}); }

void CrashClient::send_responsive() {
  wire::send_message(socket_, static_cast<std::uint32_t>(MessageKind::Responsive), nullptr, 0);
}

void CrashClient::send_app_state(const AppState& state) {
  // Held over the comparison, the send and the store, so states from several threads go out one at
  // a time in the order they are remembered.
  const std::lock_guard lock(app_state_lock_);
  if (last_app_state_ && *last_app_state_ == state) return;
  const std::string payload = encode(state);
  wire::send_message(socket_, static_cast<std::uint32_t>(MessageKind::AppState), payload.data(),
                     payload.size());
  last_app_state_ = state;
}

// False covers a failed send, no answer within dump_ms and an answer that says nothing was
// written.
bool CrashClient::request_dump(const wire::DumpRequest& request) noexcept {
  if (!wire::send_message(socket_, wire::kDumpRequest, &request, sizeof request)) return false;
  wire::DumpAck ack;
  if (!wait_for_answer(socket_, wire::kDumpAck, &ack, sizeof ack, waits_.dump_ms)) return false;
  return ack.written != 0;
}

}  // namespace crash
