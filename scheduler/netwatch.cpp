#include "scheduler/netwatch.h"

#include <pthread.h>

#include <chrono>
#include <thread>

#include "core/ascii.h"
#include "core/log.h"

namespace netwatch {
namespace {

logging::Logger watch_logger() { return logging::get("zarodownload::netwatch"); }

std::string optional_address(const auto& address) {
  return address ? "Some(" + address->to_string() + ")" : std::string("None");
}

}  // namespace

net::AdapterChoice adapter_state(std::string_view setting) {
  const std::string_view trimmed = ascii::trim(setting);
  if (trimmed.empty()) return {};
  return net::resolve_adapter(trimmed, net::list_adapters());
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
        watch.shared_ = shared;
        for (;;) {
          std::this_thread::sleep_for(std::chrono::seconds(1));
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
  if (shared_->adapter_name != name || same_state(state, shared_->state)) return;
  watch_logger().info("network adapter: {}", describe(state));
  shared_->state = std::move(state);
  if (shared_->repaint) shared_->repaint();
}

}  // namespace netwatch
