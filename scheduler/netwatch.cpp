/*
 * Turns the adapter setting into a state and keeps that state current from a background thread.
 * NetWatch::current answers from a mutex-guarded record and, on its first call, starts a detached
 * thread that alternates between waiting and poll_once. The thread holds the record through a
 * shared pointer, so the record outlives the NetWatch that made it. same_state decides whether a
 * new look counts as a change, and describe words it for the log.
 */
#include "scheduler/netwatch.h"

#include <linux/netlink.h>
#include <net/if.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "core/ascii.h"
#include "core/log.h"
#include "core/unique_fd.h"

namespace netwatch {
namespace {

logging::Logger watch_logger() { return logging::get("zarodownload::netwatch"); }

std::string optional_address(const auto& address) {
  return address ? "Some(" + address->to_string() + ")" : std::string("None");
}

// A socket that becomes readable when a link or an address changes; empty when the system refuses.
posix::UniqueFd route_changes() {
  posix::UniqueFd fd(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE));
  if (!fd) return fd;
  sockaddr_nl address{};
  address.nl_family = AF_NETLINK;
  address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
  // Without the bind no notifications would arrive, so a failure yields the empty descriptor and
  // the watcher falls back to one-second sleeps.
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) fd.reset();
  return fd;
}

// Waits a second, or less when the system reports a change; the poll that follows decides.
void wait_for_change(int fd) {
  if (fd < 0) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    return;
  }
  pollfd changed{fd, POLLIN, 0};
  if (::poll(&changed, 1, 1000) <= 0) return;
  char buffer[8192];
  // Reads away the queued messages, whose content isn't used; left unread, they would make the
  // next poll return at once.
  while (::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
  }
}

}  // namespace

net::AdapterChoice adapter_state(std::string_view setting) {
  const std::string_view trimmed = ascii::trim(setting);
  if (trimmed.empty()) return {};
  net::AdapterChoice choice = net::resolve_adapter(trimmed, net::list_adapters());
  if (choice.name_only() == nullptr) return choice;
  // An adapter that is there but not connected goes by its own name.
  std::string own;
  // Names are compared without regard to ASCII case and the system's spelling is kept: a setting
  // of ETH0 becomes eth0 when such an interface exists.
  if (struct ::if_nameindex* names = ::if_nameindex()) {
    for (const struct ::if_nameindex* n = names; n->if_index != 0 && n->if_name != nullptr; ++n) {
      if (ascii::lower(n->if_name) == ascii::lower(trimmed)) own = n->if_name;
    }
    ::if_freenameindex(names);
  }
  return own.empty() ? choice : net::AdapterChoice::name_only(own);
}

std::string describe(const net::AdapterChoice& state) {
  if (const auto* adapter = state.adapter()) {
    return adapter->label + " " + optional_address(adapter->ipv4) + " " + optional_address(adapter->ipv6);
  }
  if (const auto* name = state.name_only()) return *name + " down";
  return "any";
}

bool same_state(const net::AdapterChoice& a, const net::AdapterChoice& b) {
  if (a.adapter() != nullptr && b.adapter() != nullptr) return a.adapter() == b.adapter() || *a.adapter() == *b.adapter();
  if (a.name_only() != nullptr && b.name_only() != nullptr) return *a.name_only() == *b.name_only();
  return a.is_none() && b.is_none();
}

NetWatch::NetWatch(Lister lister) : lister_(std::move(lister)) {}

net::AdapterChoice NetWatch::current(std::string_view adapter_name, std::function<void()> repaint) {
  std::lock_guard lock(shared_->mutex);
  // The lister runs here under the lock, so a changed name is answered with its own state in the
  // same call, not with the previous adapter's.
  if (adapter_name != shared_->adapter_name || !shared_->started) {
    shared_->adapter_name = std::string(adapter_name);
    shared_->state = lister_(adapter_name);
  }
  if (!shared_->repaint && repaint) shared_->repaint = std::move(repaint);
  if (!shared_->started) {
    shared_->started = true;
    try {
      std::thread watcher([shared = shared_, lister = lister_] {
        NetWatch watch(lister);
        // Swapping in the caller's record makes poll_once work on the shared state instead of the
        // fresh one the constructor made.
        watch.shared_ = shared;
        const posix::UniqueFd changes = route_changes();
        for (;;) {
          wait_for_change(changes.get());
          watch.poll_once();
        }
      });
      pthread_setname_np(watcher.native_handle(), "netwatch");
      watcher.detach();
    } catch (const std::system_error&) {
      // Not retried: the state stays as the UI thread computed it.
    }
  }
  return shared_->state;
}

void NetWatch::poll_once() {
  std::string name;
  {
    std::lock_guard lock(shared_->mutex);
    name = shared_->adapter_name;
  }
  net::AdapterChoice state = lister_(name);  // without the lock: listing is a system call
  std::lock_guard lock(shared_->mutex);
  // The name may have changed while the lister ran unlocked; a result for the old name is then
  // dropped, since current has already stored a state for the new one.
  if (shared_->adapter_name != name || same_state(state, shared_->state)) return;
  watch_logger().info("network adapter: {}", describe(state));
  shared_->state = std::move(state);
  // The callback runs with the mutex held, so it must not call current or poll_once itself.
  if (shared_->repaint) shared_->repaint();
}

}  // namespace netwatch
