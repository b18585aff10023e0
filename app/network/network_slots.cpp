#include "app/network/network_slots.h"

#include <mutex>
#include <optional>
#include <shared_mutex>

#include "tools/process/network_route.h"
#include "tools/update/tool_download.h"

namespace settings {

namespace {

// One slot: many readers, the logic step the only writer. Unset until the first push.
template <class T, class Same>
class Slot {
 public:
  void push(const T& value, Same same) {
    {
      const std::shared_lock read(lock_);
      if (value_ && same(*value_, value)) return;
    }
    const std::unique_lock write(lock_);
    value_ = value;
  }
  [[nodiscard]] std::optional<T> get() const {
    const std::shared_lock read(lock_);
    return value_;
  }

 private:
  mutable std::shared_mutex lock_;
  std::optional<T> value_;
};

struct Equal {
  template <class T>
  bool operator()(const T& a, const T& b) const {
    return a == b;
  }
};
struct SameAdapter {
  bool operator()(const net::AdapterChoice& a, const net::AdapterChoice& b) const { return same_adapter(a, b); }
};

Slot<download::ProxySetting, Equal>& proxy_slot() {
  static Slot<download::ProxySetting, Equal> slot;
  return slot;
}
Slot<dns::DnsConfig, Equal>& dns_slot() {
  static Slot<dns::DnsConfig, Equal> slot;
  return slot;
}
Slot<net::AdapterChoice, SameAdapter>& adapter_slot() {
  static Slot<net::AdapterChoice, SameAdapter> slot;
  return slot;
}

}  // namespace

bool same_adapter(const net::AdapterChoice& a, const net::AdapterChoice& b) {
  if (a.is_none() || b.is_none()) return a.is_none() && b.is_none();
  if (a.adapter() != nullptr && b.adapter() != nullptr) return a.adapter() == b.adapter() || *a.adapter() == *b.adapter();
  if (a.name_only() != nullptr && b.name_only() != nullptr) return *a.name_only() == *b.name_only();
  return false;
}

// Each push also hands the value to the tools' runner, which keeps its own copies for the yt-dlp and
// gallery-dl runs it starts (and compares them the same way).
void sync_proxy(const download::ProxySetting& proxy) {
  proc::set_proxy(proxy);
  proxy_slot().push(proxy, Equal{});
}
void sync_dns(const dns::DnsConfig& dns) {
  dns_slot().push(dns, Equal{});
  proc::set_dns(dns);
}
void sync_adapter(const net::AdapterChoice& adapter) {
  adapter_slot().push(adapter, SameAdapter{});
  proc::set_adapter(adapter);
}

net::AdapterChoice current_adapter() { return adapter_slot().get().value_or(net::AdapterChoice{}); }

download::DownloadOptions net_options() {
  auto network = download::default_options();
  network.proxy = proxy_slot().get().value_or(download::ProxySetting{download::ProxySystem{}});
  network.dns = dns_slot().get().value_or(dns::DnsConfig{});
  network.adapter = current_adapter();
  // The engine's defaults with the program's own user agent and these three choices.
  return tools_update::http_options(network);
}

}  // namespace settings
