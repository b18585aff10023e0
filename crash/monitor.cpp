/*
 * Runs the receiving end of the crash channel: serve listens on a Unix socket, admits only the
 * parent process and handles its packets in one loop. Records update the Handler's state; a dump
 * request makes a core of the parent, saves it and posts the outcome. Records have to arrive
 * before the dump request they explain, because dump_kind judges by the state gathered so far.
 * EventChannel hands the events to whichever thread calls receive, with ParentGone as the last one
 * serve posts.
 */
#include "crash/monitor.h"

#include "core/log.h"
#include "crash/internal/core_writer.h"
#include "crash/internal/wire.h"
#include "crash/report.h"
#include "ipc/data_folder.h"
#include "ipc/safe_save.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace crash {

namespace {

logging::Logger monitor_log() { return logging::get("vorq_crash::monitor"); }

struct Handler {
  std::filesystem::path folder;
  pid_t parent;
  EventChannel& events;
  std::mutex lock;
  MonitorState state;

  MonitorState snapshot() {
    const std::lock_guard guard(lock);
    return state;
  }

  void on_message(std::uint32_t kind, std::string_view payload) {
    {
      const std::lock_guard guard(lock);
      switch (static_cast<MessageKind>(kind)) {
        case MessageKind::Session: {
          auto r = decode_session(payload);
          // A payload that does not decode clears the record, so an older one is not taken for the
          // current.
          state.session = r ? std::optional(*r) : std::nullopt;
          break;
        }
        case MessageKind::Panic: {
          auto r = decode_panic(payload);
          state.panic = r ? std::optional(*r) : std::nullopt;
          break;
        }
        case MessageKind::Freeze: {
          auto r = decode_freeze(payload);
          state.freeze = r ? std::optional(*r) : std::nullopt;
          // A new freeze cancels an earlier recovery. freeze_pending stays set until the next
          // dump, so that dump counts as a freeze even when Responsive arrives first.
          state.recovered = false;
          state.freeze_pending = true;
          break;
        }
        case MessageKind::Responsive: state.recovered = true; break;
        case MessageKind::Closing: state.closing = true; break;
        case MessageKind::AppState: {
          auto r = decode_app_state(payload);
          state.app_state = r ? std::optional(*r) : std::nullopt;
          break;
        }
      }
    }
    if (kind == static_cast<std::uint32_t>(MessageKind::Responsive)) events.post(Responsive{});
  }

  bool on_dump_request(const wire::DumpRequest& request) {
    if (auto made = ipc::create_private_folder(folder); !made) {
      monitor_log().error("crash monitor: the dump failed: {}", made.error().message);
      return false;
    }
    MonitorState before = snapshot();
    const ReportKind kind = dump_kind(before);
    // Written beside its name and renamed into place under the first free one: the report window
    // and the next start never see a dump half written, nor one a failed write left behind.
    std::expected<std::filesystem::path, std::string> written = [&]() -> std::expected<std::filesystem::path, std::string> {
      const auto bytes = dump::make_core(parent, request);
      if (!bytes) return std::unexpected(bytes.error());
      auto saved = ipc::save_new_file(folder, report::file_stem(kind), ".dmp", *bytes);
      if (!saved) return std::unexpected(saved.error().message);
      return *saved;
    }();
    // Copied before freeze_pending and the panic are cleared, so the event still carries them.
    MonitorState after = snapshot();
    {
      const std::lock_guard guard(lock);
      state.freeze_pending = false;
    }
    bool ok = false;
    if (!written) {
      monitor_log().error("crash monitor: the dump failed: {}", written.error());
      events.post(DumpFailed{written.error(), after, kind});
    } else {
      monitor_log().info("crash monitor: {} dump at {}", kind_name(kind), written->string());
      events.post(DumpWritten{*written, after, kind});
      ok = true;
    }
    const std::lock_guard guard(lock);
    // A panic belongs to one dump, written or failed; left in place it would make the next dump a
    // panic too.
    state.panic.reset();
    return ok;
  }
};

// SO_PEERCRED gives the ids the kernel recorded when the peer connected, not ones the peer states.
bool peer_is(int fd, pid_t parent) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
  return peer.uid == ::getuid() && peer.pid == parent;
}

}  // namespace

std::string_view kind_name(ReportKind kind) {
  switch (kind) {
    case ReportKind::crash: return "crash";
    case ReportKind::panic: return "panic";
    case ReportKind::freeze: return "freeze";
    case ReportKind::exit: return "exit";
  }
  return "crash";
}

// The order matters: a panic wins over a freeze. After a freeze's dump, the next one is still a
// freeze while no Responsive came, and a crash once it did.
ReportKind dump_kind(const MonitorState& state) {
  if (state.panic) return ReportKind::panic;
  if (state.freeze_pending) return ReportKind::freeze;
  if (state.freeze && !state.recovered) return ReportKind::freeze;
  return ReportKind::crash;
}

// A sender has to be counted before receive runs: with none counted and an empty queue, receive
// returns nothing at once.
void EventChannel::add_sender() {
  const std::lock_guard guard(lock_);
  ++senders_;
}

void EventChannel::drop_sender() {
  {
    const std::lock_guard guard(lock_);
    --senders_;
  }
  ready_.notify_all();
}

void EventChannel::post(MonitorEvent event) {
  {
    const std::lock_guard guard(lock_);
    events_.push_back(std::move(event));
  }
  ready_.notify_all();
}

std::optional<MonitorEvent> EventChannel::receive() {
  std::unique_lock guard(lock_);
  // Queued events outlast their senders: with two queued and no sender left, two calls give events
  // and the third gives nothing.
  ready_.wait(guard, [&] { return !events_.empty() || senders_ <= 0; });
  if (events_.empty()) return std::nullopt;
  MonitorEvent event = std::move(events_.front());
  events_.pop_front();
  return event;
}

namespace monitor {

// Blocks until the last accepted client is gone or poll fails; before the first client it waits
// without limit. An error return posts no ParentGone.
std::expected<void, std::string> serve(const std::string& socket_path,
                                       const std::filesystem::path& data_folder,
                                       std::uint32_t parent, EventChannel& events) {
  ::unlink(socket_path.c_str());
  const int listener = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (listener < 0) return std::unexpected(std::string(std::strerror(errno)));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // With >= at least one zero byte is left to end the path.
  if (socket_path.size() >= sizeof address.sun_path) {
    ::close(listener);
    return std::unexpected("the socket path is too long: " + socket_path);
  }
  std::memcpy(address.sun_path, socket_path.data(), socket_path.size());
  // Makes the socket file reachable for its owner alone. The mask belongs to the whole process, so
  // it is put back right after bind.
  const mode_t old_mask = ::umask(0077);
  const int bound = ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::umask(old_mask);
  if (bound != 0 || ::listen(listener, 4) != 0) {
    // Built before close, which may change errno.
    std::string error = "cannot listen on " + socket_path + ": " + std::strerror(errno);
    ::close(listener);
    return std::unexpected(error);
  }

  Handler handler{data_folder / "crashes", static_cast<pid_t>(parent), events, {}, {}};
  std::vector<int> clients;
  std::vector<char> buffer(wire::kMaxPayload);
  std::string failure;
  bool served_any = false;
  while (failure.empty()) {
    // Rebuilt each round because `clients` changes; entry 0 is the listener. A client accepted in
    // this round is polled from the next one on.
    std::vector<pollfd> fds{{listener, POLLIN, 0}};
    for (int c : clients) fds.push_back({c, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      failure = std::strerror(errno);
      break;
    }
    if (fds[0].revents & POLLIN) {
      const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (client >= 0 && peer_is(client, static_cast<pid_t>(parent))) {
        clients.push_back(client);
        served_any = true;
      } else if (client >= 0) {
        monitor_log().warn("crash monitor: refused a connection from another process");
        ::close(client);
      }
    }
    bool last_gone = false;
    // Walks `fds`, not `clients`, since closing a client removes it from `clients` during the
    // loop.
    for (std::size_t i = 1; i < fds.size(); ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const int fd = fds[i].fd;
      std::uint32_t kind = 0;
      // A time-out of 0, as poll has already reported the socket. A hang-up and a malformed frame
      // both give -1 and end the connection.
      const long got = wire::receive_message(fd, kind, buffer.data(), buffer.size(), 0);
      if (got < 0) {
        ::close(fd);
        std::erase(clients, fd);
        last_gone = clients.empty() && served_any;
        continue;
      }
      if (kind == wire::kPing) {
        wire::send_message(fd, wire::kPong, nullptr, 0);
      } else if (kind == wire::kDumpRequest &&
                 static_cast<std::size_t>(got) == sizeof(wire::DumpRequest)) {
        wire::DumpRequest request;
        std::memcpy(&request, buffer.data(), sizeof request);
        // Answered only after the dump is saved or has failed; meanwhile no other client is
        // served.
        const wire::DumpAck ack{handler.on_dump_request(request) ? 1u : 0u};
        wire::send_message(fd, wire::kDumpAck, &ack, sizeof ack);
      } else {
        handler.on_message(kind, std::string_view(buffer.data(), static_cast<std::size_t>(got)));
      }
    }
    if (last_gone) break;
  }
  for (int c : clients) ::close(c);
  ::close(listener);
  ::unlink(socket_path.c_str());
  if (failure.empty()) {
    // Told last: the main loop may end the process as soon as it hears it.
    MonitorState state = handler.snapshot();
    const bool closing = state.closing;
    events.post(ParentGone{std::move(state), closing});
  }
  if (!failure.empty()) return std::unexpected(failure);
  return {};
}

}  // namespace monitor
}  // namespace crash
