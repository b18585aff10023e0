/*
 * Lists the network adapters, matches the user's typed choice to one of them, and applies that
 * choice to targets and sockets. System entries are gathered into records by name, filtered into
 * AdapterInfo values, and searched by resolve_adapter. The checks for addresses, hosts and address
 * lists all rest on adapter_reaches, while bind_socket_to_adapter ties a descriptor to the
 * adapter. The only shared mutable state is an atomic pointer to the local-address finder, which
 * local_address_for prefers over the listing.
 */
#include "engine/net/adapters.h"
#include "core/ascii.h"

#include "core/log.h"
#include "core/url.h"
#include "engine/net/internal/net_text.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <memory>

namespace net {
namespace {

bool is_link_local(const asio::ip::address& ip) {
  if (ip.is_v4()) return (ip.to_v4().to_uint() & 0xFFFF0000u) == 0xA9FE0000u;  // 169.254.0.0/16
  const auto b = ip.to_v6().to_bytes();
  // Ten bits count, so the second byte may run from 0x80 to 0xbf: febf:: matches, while fec0::
  // gives 0xc0 and doesn't.
  return b[0] == 0xfe && (b[1] & 0xc0) == 0x80;  // fe80::/10
}

// Same address whatever the zone: a typed "fe80::1" names the listed "fe80::1%eth0".
bool same_address(const asio::ip::address& a, const asio::ip::address& b) {
  // The families must agree before the conversions below, since to_v4 throws on an IPv6 address
  // and to_v6 on an IPv4 one.
  if (a.is_v4() != b.is_v4()) return false;
  if (a.is_v4()) return a.to_v4() == b.to_v4();
  // Bytes are compared because the == of address_v6 would also compare the zone.
  return a.to_v6().to_bytes() == b.to_v6().to_bytes();
}

// The range fc00::/7, private to a site; resolve_adapter prefers other IPv6 addresses over these.
bool is_unique_local(const asio::ip::address_v6& ip) {
  const auto first = ip.to_bytes()[0];
  return first == 0xfc || first == 0xfd;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  // The size test must come first: this form of std::equal reads as many characters from b as a
  // has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii::lower(x) == ascii::lower(y); });
}

using net_text::parse_ip;

// The printed form without a zone, as the user would type it.
std::string print_address(const asio::ip::address& ip) {
  if (ip.is_v4()) return ip.to_v4().to_string();
  auto v6 = ip.to_v6();
  v6.scope_id(0);
  return v6.to_string();
}

// Nothing for a null pointer, which getifaddrs gives for an interface entry without an address,
// and for families other than IPv4 and IPv6.
std::optional<asio::ip::address> from_sockaddr(const sockaddr* sa) {
  if (sa == nullptr) return std::nullopt;
  if (sa->sa_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(sa);
    // The system stores the address in network byte order, while address_v4 takes a host-order
    // number.
    return asio::ip::address_v4(ntohl(in->sin_addr.s_addr));
  }
  if (sa->sa_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(sa);
    asio::ip::address_v6::bytes_type bytes;
    std::copy_n(in6->sin6_addr.s6_addr, 16, bytes.begin());
    // The zone is kept because binding to a link-local address needs it.
    return asio::ip::address_v6(bytes, in6->sin6_scope_id);
  }
  return std::nullopt;
}

// Set once, read without a lock; the finder lives until the process ends.
std::atomic<const LocalAddressFinder*> g_finder{nullptr};

}  // namespace

// The two factories each fill one member, so a choice never holds both an adapter and a bare name;
// copies share the one immutable adapter.
AdapterChoice AdapterChoice::resolved(ResolvedAdapter adapter) {
  AdapterChoice c;
  c.adapter_ = std::make_shared<const ResolvedAdapter>(std::move(adapter));
  return c;
}

AdapterChoice AdapterChoice::name_only(std::string name) {
  AdapterChoice c;
  c.name_only_ = std::move(name);
  return c;
}

bool AdapterChoice::operator==(const AdapterChoice& other) const {
  if (name_only_ != other.name_only_) return false;
  // With a pointer missing on either side, the choices are equal only if both lack one; past this
  // line both can be dereferenced.
  if (!adapter_ || !other.adapter_) return !adapter_ && !other.adapter_;
  // Compares contents, since the same adapter resolved twice sits behind two different pointers.
  return *adapter_ == *other.adapter_;
}

AdapterError adapter_down(std::string label) { return AdapterError{AdapterError::Down{std::move(label)}}; }

AdapterError adapter_family(std::string label, const asio::ip::address& ip) {
  // The zone is left out of the message: a target fe80::1%2 is shown as fe80::1.
  return AdapterError{AdapterError::Family{std::move(label), print_address(ip)}};
}

std::vector<AdapterInfo> adapters_from_records(const std::vector<InterfaceRecord>& records, Loopback loopback) {
  std::vector<AdapterInfo> out;
  const auto merge = [&out](const InterfaceRecord& record, bool keep_loopback_addresses) {
    // A linear search keeps the adapters in the order of their first record, which callers that
    // take the first match depend on.
    auto it = std::find_if(out.begin(), out.end(), [&](const AdapterInfo& a) { return a.name == record.name; });
    if (it == out.end()) {
      // The entry is made before the addresses are filtered, so a connected adapter stays listed
      // even when it ends up without any.
      out.push_back(AdapterInfo{.name = record.name, .index = record.index});
      it = std::prev(out.end());
    }
    for (const auto& ip : record.addresses) {
      if (ip.is_v4()) {
        const auto v4 = ip.to_v4();
        if (v4.is_unspecified() || ((v4.to_uint() >> 24) == 127 && !keep_loopback_addresses)) continue;
        if (is_link_local(ip)) {
          it->link_local.push_back(ip);
        } else {
          it->ipv4.push_back(v4);
        }
      } else {
        const auto v6 = ip.to_v6();
        if (v6.is_unspecified() || (v6.is_loopback() && !keep_loopback_addresses)) continue;
        if (is_link_local(ip)) {
          it->link_local.push_back(ip);
        } else {
          it->ipv6.push_back(v6);
        }
      }
    }
  };
  for (const auto& record : records) {
    if (!record.loopback && record.up) merge(record, false);
  }
  // A second pass puts loopback adapters after the others, whatever their place in the records.
  if (loopback == Loopback::Kept) {
    for (const auto& record : records) {
      if (record.loopback && record.up) merge(record, true);
    }
  }
  return out;
}

std::vector<AdapterInfo> list_adapters(Loopback loopback) {
  ifaddrs* head = nullptr;
  if (::getifaddrs(&head) != 0) {
    logging::get("zarodownload::engine").warn("cannot list the network adapters: {}",
                                               std::error_code(errno, std::generic_category()).message());
    return {};
  }
  std::vector<InterfaceRecord> records;
  for (const ifaddrs* ifa = head; ifa != nullptr; ifa = ifa->ifa_next) {
    if (ifa->ifa_name == nullptr) continue;
    const std::string name = ifa->ifa_name;
    // getifaddrs gives an entry per address, so an eth0 with one IPv4 and one IPv6 address appears
    // at least twice; the entries meet in one record, with index and flags from the first.
    auto it = std::find_if(records.begin(), records.end(), [&](const InterfaceRecord& r) { return r.name == name; });
    if (it == records.end()) {
      records.push_back(InterfaceRecord{
          .name = name,
          .index = ::if_nametoindex(ifa->ifa_name),
          .loopback = (ifa->ifa_flags & IFF_LOOPBACK) != 0,
          .up = (ifa->ifa_flags & IFF_UP) != 0 && (ifa->ifa_flags & IFF_RUNNING) != 0,
      });
      it = std::prev(records.end());
    }
    // Entries of other families, such as link-layer ones, add no address but still create the
    // record.
    if (auto ip = from_sockaddr(ifa->ifa_addr)) it->addresses.push_back(*ip);
  }
  ::freeifaddrs(head);
  return adapters_from_records(records, loopback);
}

AdapterChoice resolve_adapter(std::string_view text, const std::vector<AdapterInfo>& adapters) {
  text = ascii::trim(text);
  if (text.empty()) return {};
  // Addresses are tried before names, so text that parses as an IP is never compared with
  // interface names.
  if (auto ip = parse_ip(text)) {
    for (const auto& a : adapters) {
      const auto owns = [&](const auto& list) {
        return std::any_of(list.begin(), list.end(),
                           [&](const auto& have) { return same_address(asio::ip::address(have), *ip); });
      };
      const auto link_local = std::find_if(a.link_local.begin(), a.link_local.end(),
                                           [&](const auto& have) { return same_address(have, *ip); });
      // Link-local addresses live in their own list, so a match in either one is enough.
      const bool found = ip->is_v4() ? owns(a.ipv4) : owns(a.ipv6);
      if (!found && link_local == a.link_local.end()) continue;
      ResolvedAdapter r{.label = a.name + " (" + print_address(*ip) + ")", .name = a.name, .index = a.index};
      // Keep the listed zone of a link-local address: binding to one needs it.
      const asio::ip::address bind_ip = link_local != a.link_local.end() ? *link_local : *ip;
      if (bind_ip.is_v4()) {
        r.ipv4 = bind_ip.to_v4();
      } else {
        r.ipv6 = bind_ip.to_v6();
      }
      return AdapterChoice::resolved(std::move(r));
    }
    // An address that no listed adapter owns is kept as typed, and the bind checks then report it
    // as not connected.
    return AdapterChoice::name_only(std::string(text));
  }
  for (const auto& a : adapters) {
    if (!equal_ignoring_case(a.name, text)) continue;
    // Chosen by name, an adapter with nothing but link-local addresses counts as not connected;
    // typing such an address itself still works.
    if (a.ipv4.empty() && a.ipv6.empty()) return AdapterChoice::name_only(a.name);
    ResolvedAdapter r{.label = a.name, .name = a.name, .index = a.index};
    if (!a.ipv4.empty()) r.ipv4 = a.ipv4.front();
    if (!a.ipv6.empty()) {
      // With fd00::5 listed before 2001:db8::5, the second is taken; if all are unique local, the
      // first one is.
      const auto global = std::find_if(a.ipv6.begin(), a.ipv6.end(), [](const auto& v6) { return !is_unique_local(v6); });
      r.ipv6 = global != a.ipv6.end() ? *global : a.ipv6.front();
    }
    return AdapterChoice::resolved(std::move(r));
  }
  return AdapterChoice::name_only(std::string(text));
}

bool is_loopback_address(const asio::ip::address& ip) {
  if (ip.is_v4()) return (ip.to_v4().to_uint() >> 24) == 127;
  return ip.to_v6().is_loopback();
}

bool is_loopback_host(std::string_view host) {
  while (!host.empty() && (host.front() == '[' || host.front() == ']')) host.remove_prefix(1);
  while (!host.empty() && (host.back() == '[' || host.back() == ']')) host.remove_suffix(1);
  // Names are not resolved here: one other than "localhost" gives false even if it would lead to
  // this computer.
  if (equal_ignoring_case(host, "localhost")) return true;
  const auto ip = parse_ip(host);
  return ip && is_loopback_address(*ip);
}

bool adapter_reaches(const ResolvedAdapter& adapter, const asio::ip::address& ip) {
  // Comes before the family tests, so ::1 passes even through an adapter that has only IPv4.
  if (!adapter.bind_loopback && is_loopback_address(ip)) return true;
  // The loopback interface reaches this computer only: a connection bound to it elsewhere would
  // wait out its whole time-out.
  const auto loopback_or_none = [](const auto& address) { return !address || is_loopback_address(*address); };
  if ((adapter.ipv4 || adapter.ipv6) && loopback_or_none(adapter.ipv4) && loopback_or_none(adapter.ipv6) &&
      !is_loopback_address(ip)) {
    return false;
  }
  if (ip.is_v4()) return adapter.ipv4.has_value();
  // An adapter with both families refuses 2001:db8::1, although it has an IPv6 address.
  return adapter.ipv6.has_value() && !adapter.ipv4.has_value();
}

std::expected<void, AdapterError> bind_for_address(const AdapterChoice& choice, const asio::ip::address& ip) {
  // Checked before the target is looked at, so a choice that is not connected refuses even
  // 127.0.0.1.
  if (const auto* name = choice.name_only()) return std::unexpected(adapter_down(*name));
  const auto* adapter = choice.adapter();
  // Null here means that no adapter was chosen, since name-only choices have already left.
  if (adapter == nullptr || adapter_reaches(*adapter, ip)) return {};
  return std::unexpected(adapter_family(adapter->label, ip));
}

std::expected<void, AdapterError> bind_for_host(const AdapterChoice& choice, const url::Url& address) {
  // Repeated here because a host name returns early below and would otherwise pass with an adapter
  // that is not connected.
  if (const auto* name = choice.name_only()) return std::unexpected(adapter_down(*name));
  if (choice.adapter() == nullptr) return {};
  const auto ip = parse_ip(address.host_unbracketed());
  if (!ip) return {};  // a name, or no host: its addresses are checked once resolved
  return bind_for_address(choice, *ip);
}

std::vector<asio::ip::address> keep_reachable_addresses(const AdapterChoice& choice, std::vector<asio::ip::address> ips) {
  const auto* adapter = choice.adapter();
  // Also null for a name-only choice, whose list comes back whole; the refusal is left to
  // bind_for_address.
  if (adapter == nullptr) return ips;
  std::erase_if(ips, [&](const asio::ip::address& ip) { return !adapter_reaches(*adapter, ip); });
  return ips;
}

std::error_code bind_socket_to_adapter(const ResolvedAdapter& adapter, int fd, const asio::ip::address& target) {
  // Guards the dereferences of adapter.ipv4 and adapter.ipv6 below. It tests the family only;
  // adapter_reaches holds the stricter rule.
  if (target.is_v4() ? !adapter.ipv4 : !adapter.ipv6) return std::make_error_code(std::errc::address_family_not_supported);
  // The device decides the route; the address alone would only set the source (weak host model).
  if (::setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, adapter.name.c_str(),
                   static_cast<socklen_t>(adapter.name.size() + 1)) != 0) {
    // Only a lack of privilege is tolerated; any other error, such as an interface that has
    // vanished, ends the attempt.
    if (errno != EPERM) return {errno, std::generic_category()};
    logging::get("zarodownload::engine").debug("SO_BINDTODEVICE {} refused; binding the address only", adapter.name);
  }
  int rc = 0;
  if (target.is_v4()) {
    // Zero-initialised, so the port stays 0 and the system picks a free one.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(adapter.ipv4->to_uint());
    rc = ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
  } else {
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    const auto bytes = adapter.ipv6->to_bytes();
    std::copy(bytes.begin(), bytes.end(), a.sin6_addr.s6_addr);
    // Without the zone, the system can't tell which link an fe80:: address belongs to and refuses
    // the bind.
    a.sin6_scope_id = static_cast<std::uint32_t>(adapter.ipv6->scope_id());
    rc = ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
  }
  if (rc != 0) return {errno, std::generic_category()};
  return {};
}

std::optional<asio::ip::address> best_route_source(const asio::ip::address& destination) {
  const int family = destination.is_v4() ? AF_INET : AF_INET6;
  const int fd = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  // Large enough for either family; `len` tells connect which of the two was filled in.
  sockaddr_storage dest{};
  socklen_t len = 0;
  if (destination.is_v4()) {
    auto* a = reinterpret_cast<sockaddr_in*>(&dest);
    a->sin_family = AF_INET;
    a->sin_port = htons(9);
    a->sin_addr.s_addr = htonl(destination.to_v4().to_uint());
    len = sizeof(sockaddr_in);
  } else {
    auto* a = reinterpret_cast<sockaddr_in6*>(&dest);
    a->sin6_family = AF_INET6;
    a->sin6_port = htons(9);
    const auto bytes = destination.to_v6().to_bytes();
    std::copy(bytes.begin(), bytes.end(), a->sin6_addr.s6_addr);
    a->sin6_scope_id = static_cast<std::uint32_t>(destination.to_v6().scope_id());
    len = sizeof(sockaddr_in6);
  }
  std::optional<asio::ip::address> out;
  // A UDP connect only picks the route and the source; no packet leaves.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&dest), len) == 0) {
    sockaddr_storage local{};
    socklen_t local_len = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_len) == 0) {
      out = from_sockaddr(reinterpret_cast<const sockaddr*>(&local));
      // Keeps the promise that the answer has the destination's family.
      if (out && out->is_v4() != destination.is_v4()) out.reset();
    }
  }
  ::close(fd);
  return out;
}

void set_local_address_finder(LocalAddressFinder finder) {
  // An empty function is rejected because calling it later would throw; the load spares an
  // allocation once a finder is set.
  if (!finder || g_finder.load(std::memory_order_acquire) != nullptr) return;
  auto owned = std::make_unique<const LocalAddressFinder>(std::move(finder));
  const LocalAddressFinder* expected = nullptr;
  // If two threads get this far, the exchange lets one win. The loser's finder is freed by its
  // unique_ptr, while the winner's is released so that readers can use it without a lock.
  if (g_finder.compare_exchange_strong(expected, owned.get(), std::memory_order_acq_rel)) owned.release();
}

void install_best_route_finder() { set_local_address_finder(&best_route_source); }

std::optional<asio::ip::address> local_address_for(const asio::ip::address& destination) {
  // An installed finder has the last word: when it finds nothing, the listing is not tried.
  if (const auto* finder = g_finder.load(std::memory_order_acquire)) return (*finder)(destination);
  // The default listing leaves loopback out and keeps link-local addresses apart, so neither kind
  // is returned from here.
  for (const auto& a : list_adapters()) {
    if (destination.is_v4() && !a.ipv4.empty()) return asio::ip::address(a.ipv4.front());
    if (destination.is_v6() && !a.ipv6.empty()) return asio::ip::address(a.ipv6.front());
  }
  return std::nullopt;
}

}  // namespace net
