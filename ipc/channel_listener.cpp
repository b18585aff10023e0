#include "ipc/channel_listener.h"

#include "ipc/channel_server.h"
#include "ipc/internal/os_error.h"
#include "ipc/internal/socket_owner.h"
#include "core/unique_fd.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using posix::UniqueFd;

namespace ipc {

struct ChannelListener::State {
  explicit State(AppInbox in) : inbox(std::move(in)) {}
  AppInbox inbox;
  Endpoint endpoint;
  sockaddr_storage address{};  // the listening socket's, which is every accepted connection's own
  std::optional<fs::path> published;
  UniqueFd listen_fd;
  UniqueFd stop_fd;   // eventfd that wakes the accepting thread
  UniqueFd freed_fd;  // eventfd: a connection in service has ended
  std::thread acceptor;

  std::mutex mu;
  std::set<int> in_service;  // fds taken and not closed yet; guarded by mu
  // The connection threads: each serves one connection at a time and then waits for the next,
  // so a burst of requests does not start and end a thread for each. At most
  // kMaxConnectionsInService of them, started as the connections come.
  std::vector<std::thread> workers;  // guarded by mu
  // Accepted, not taken by a thread yet, with the far end's address; guarded by mu.
  std::deque<std::pair<int, sockaddr_storage>> waiting;
  std::size_t free_workers = 0;      // threads waiting for a connection; guarded by mu
  std::condition_variable work;
  bool stopping = false;  // guarded by mu

  void accept_loop();
  void serve(int fd, const sockaddr_storage& peer);
  void worker_loop();
};

namespace {

IoError io_error(const std::string& what) {
  const std::error_code ec = internal::last_os_error();
  return IoError{ec, what + ": " + internal::os_error_text(ec)};
}

bool is_loopback_peer(const sockaddr_storage& peer) {
  if (peer.ss_family == AF_INET) {
    const auto& a = reinterpret_cast<const sockaddr_in&>(peer);
    return (ntohl(a.sin_addr.s_addr) >> 24) == 127;
  }
  if (peer.ss_family == AF_INET6) {
    const auto& a = reinterpret_cast<const sockaddr_in6&>(peer);
    return IN6_IS_ADDR_LOOPBACK(&a.sin6_addr);
  }
  return false;
}

}  // namespace

void ChannelListener::State::worker_loop() {
  pthread_setname_np(pthread_self(), "vorq-ipc-conn");
  std::unique_lock lock(mu);
  for (;;) {
    while (waiting.empty() && !stopping) {
      ++free_workers;
      work.wait(lock);
      --free_workers;
    }
    if (waiting.empty()) return;
    const auto [fd, peer] = waiting.front();
    waiting.pop_front();
    lock.unlock();
    serve(fd, peer);
    lock.lock();
  }
}

void ChannelListener::State::serve(int fd, const sockaddr_storage& peer) {
  if (internal::peer_is_same_user(address, peer)) serve_connection(fd, endpoint.token, inbox);
  bool was_full = false;
  {
    std::lock_guard lock(mu);
    // The accepting thread stops watching the socket only while every slot is taken: only then
    // does it need to hear of a free one (it reads `full` under this lock before it waits).
    was_full = in_service.size() >= kMaxConnectionsInService;
    in_service.erase(fd);
  }
  // Closed outside the lock: the close sends the peer its end, and the other connection threads
  // need not wait for that. Out of `in_service`, the descriptor is this thread's alone.
  ::close(fd);
  if (!was_full) return;
  const std::uint64_t one = 1;
  (void)!::write(freed_fd.get(), &one, sizeof one);
}

void ChannelListener::State::accept_loop() {
  pthread_setname_np(pthread_self(), "vorq-ipc");
  for (;;) {
    bool full = false;
    {
      std::lock_guard lock(mu);
      full = in_service.size() >= kMaxConnectionsInService;
    }
    // While every slot is taken, new connections wait in the socket's backlog for the next free
    // one: a burst of requests is served in turn instead of being closed unanswered.
    pollfd fds[3] = {{full ? -1 : listen_fd.get(), POLLIN, 0}, {stop_fd.get(), POLLIN, 0}, {freed_fd.get(), POLLIN, 0}};
    if (::poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    if (fds[2].revents != 0) {
      std::uint64_t count = 0;
      (void)!::read(freed_fd.get(), &count, sizeof count);
    }
    if (fds[0].revents == 0) continue;
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    const int fd = ::accept4(listen_fd.get(), reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::unique_lock lock(mu);
    if (stopping || !is_loopback_peer(peer)) {
      ::close(fd);
      continue;
    }
    in_service.insert(fd);
    waiting.emplace_back(fd, peer);
    // Connections not taken yet beyond the free threads each need a thread of their own (up to
    // the cap: past it, a thread on its way back from a connection takes the next).
    if (waiting.size() > free_workers && workers.size() < static_cast<std::size_t>(kMaxConnectionsInService)) {
      try {
        workers.emplace_back([this] { worker_loop(); });
        continue;
      } catch (const std::system_error&) {
        // No new thread: the connection waits for one of the running threads.
        if (workers.empty()) {
          waiting.pop_back();
          in_service.erase(fd);
          ::close(fd);
          continue;
        }
      }
    }
    // Woken after the lock is let go: a thread woken under it would only wait for it again.
    lock.unlock();
    work.notify_one();
  }
}

ChannelListener::ChannelListener(std::unique_ptr<State> state) : state_(std::move(state)) {}

std::expected<std::unique_ptr<ChannelListener>, IoError> ChannelListener::start(AppInbox inbox) {
  return start(std::move(inbox), endpoint_file());
}

std::expected<std::unique_ptr<ChannelListener>, IoError> ChannelListener::start(
    AppInbox inbox, std::optional<fs::path> endpoint_file) {
  auto state = std::make_unique<State>(std::move(inbox));
  state->listen_fd.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!state->listen_fd) return std::unexpected(io_error("cannot open the channel socket"));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (::bind(state->listen_fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(state->listen_fd.get(), SOMAXCONN) != 0) {
    return std::unexpected(io_error("cannot listen on 127.0.0.1"));
  }
  socklen_t len = sizeof address;
  if (::getsockname(state->listen_fd.get(), reinterpret_cast<sockaddr*>(&address), &len) != 0) {
    return std::unexpected(io_error("cannot read the channel port"));
  }
  state->stop_fd.reset(::eventfd(0, EFD_CLOEXEC));
  if (!state->stop_fd) return std::unexpected(io_error("cannot make the channel's stop event"));
  state->freed_fd.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!state->freed_fd) return std::unexpected(io_error("cannot make the channel's slot event"));

  std::memcpy(&state->address, &address, sizeof address);
  state->endpoint = Endpoint{ntohs(address.sin_port), new_token(), static_cast<std::uint32_t>(::getpid())};
  if (endpoint_file) {
    if (auto saved = publish_endpoint(*endpoint_file, state->endpoint); !saved) {
      return std::unexpected(std::move(saved.error()));
    }
    state->published = std::move(endpoint_file);
  }
  State* raw = state.get();
  state->acceptor = std::thread([raw] { raw->accept_loop(); });
  return std::unique_ptr<ChannelListener>(new ChannelListener(std::move(state)));
}

ChannelListener::~ChannelListener() {
  const std::uint64_t one = 1;
  (void)!::write(state_->stop_fd.get(), &one, sizeof one);
  state_->acceptor.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(state_->mu);
    state_->stopping = true;
    // Ends their reads at once; an answer being written still goes out, so a request this
    // instance took is not reported to its sender as refused. Connections still waiting for a
    // thread are served the same way before the threads end.
    for (int fd : state_->in_service) ::shutdown(fd, SHUT_RD);
    workers.swap(state_->workers);
  }
  state_->work.notify_all();
  for (auto& w : workers) w.join();
  if (state_->published) withdraw_endpoint(*state_->published, state_->endpoint);
}

const Endpoint& ChannelListener::endpoint() const { return state_->endpoint; }

}  // namespace ipc
