#include "app/network/network_slots.h"

#include <mutex>
#include <optional>
#include <shared_mutex>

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

void sync_proxy(const download::ProxySetting& proxy) { proxy_slot().push(proxy, Equal{}); }
void sync_dns(const dns::DnsConfig& dns) { dns_slot().push(dns, Equal{}); }
void sync_adapter(const net::AdapterChoice& adapter) { adapter_slot().push(adapter, SameAdapter{}); }

net::AdapterChoice current_adapter() { return adapter_slot().get().value_or(net::AdapterChoice{}); }

download::DownloadOptions net_options() {
  auto options = download::default_options();
  options.proxy = proxy_slot().get().value_or(download::ProxySetting{download::ProxySystem{}});
  options.dns = dns_slot().get().value_or(dns::DnsConfig{});
  options.adapter = current_adapter();
  return options;
}

}  // namespace settings
