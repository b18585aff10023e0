#pragma once
// Network adapters and the user's choice of one. Every connection the engine opens itself goes
// through the chosen adapter: its socket is tied to the interface (SO_BINDTODEVICE) and bound to
// the adapter's address of the target's family. Targets on this computer are exempt unless the
// choice says otherwise. Everything here may be called from any thread.

#include "engine/net/adapter_error.h"

#include <asio/ip/address.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace url {
class Url;
}

namespace net {

struct AdapterInfo {
  std::string name;  // the interface name ("eth0")
  std::uint32_t index = 0;
  std::vector<asio::ip::address_v4> ipv4;
  std::vector<asio::ip::address_v6> ipv6;
  std::vector<asio::ip::address> link_local;  // 169.254.0.0/16 and fe80::/10
  bool operator==(const AdapterInfo&) const = default;
};

// One interface as the system lists it, before the rules of list_adapters apply.
struct InterfaceRecord {
  std::string name;
  std::uint32_t index = 0;
  bool loopback = false;
  bool up = true;  // IFF_UP and IFF_RUNNING: a link that is down counts as not connected
  std::vector<asio::ip::address> addresses;
};

struct ResolvedAdapter {
  std::string label;  // the name, or "name (address)" when chosen by one of its addresses
  std::string name;
  std::uint32_t index = 0;
  std::optional<asio::ip::address_v4> ipv4;
  std::optional<asio::ip::address_v6> ipv6;
  bool bind_loopback = false;  // targets on this computer get the same tests and binding
  bool operator==(const ResolvedAdapter&) const = default;
};

// None, a connected adapter (shared, read-only), or only the name of one that is not connected.
class AdapterChoice {
 public:
  AdapterChoice() = default;  // none
  static AdapterChoice resolved(ResolvedAdapter adapter);
  static AdapterChoice name_only(std::string name);

  [[nodiscard]] bool is_none() const { return !adapter_ && !name_only_; }
  [[nodiscard]] const ResolvedAdapter* adapter() const { return adapter_.get(); }
  [[nodiscard]] const std::string* name_only() const { return name_only_ ? &*name_only_ : nullptr; }
  // The same choice: both none, the same adapter as resolved, or the same name only.
  bool operator==(const AdapterChoice& other) const;

 private:
  std::shared_ptr<const ResolvedAdapter> adapter_;
  std::optional<std::string> name_only_;
};

[[nodiscard]] AdapterError adapter_down(std::string label);
[[nodiscard]] AdapterError adapter_family(std::string label, const asio::ip::address& ip);

// Whether a listing keeps this computer's loopback interface ("lo"). Lists shown to the user and
// the local-address lookup leave it out; a choice the user typed may name it.
enum class Loopback { Left, Kept };

// The rules of the listing: loopback records dropped, records of one name merged (first index
// kept), 127/8, 0.0.0.0, :: and ::1 dropped, 169.254/16 and fe80::/10 set apart. Pure. With
// Loopback::Kept a loopback record that is up stays, after the others, with its own 127/8 and ::1
// addresses: it reaches this computer only.
[[nodiscard]] std::vector<AdapterInfo> adapters_from_records(const std::vector<InterfaceRecord>& records,
                                                             Loopback loopback = Loopback::Left);
// The connected adapters of this computer (getifaddrs); empty when the system listing fails.
[[nodiscard]] std::vector<AdapterInfo> list_adapters(Loopback loopback = Loopback::Left);

// The user's typed choice (a name in any letter case, or one of an adapter's addresses).
[[nodiscard]] AdapterChoice resolve_adapter(std::string_view text, const std::vector<AdapterInfo>& adapters);

// 127.0.0.0/8 or ::1 exactly (an IPv4-mapped form is not this computer).
[[nodiscard]] bool is_loopback_address(const asio::ip::address& ip);
// "localhost" in any case, or a loopback address, brackets removed.
[[nodiscard]] bool is_loopback_host(std::string_view host);

// The binding rule: whether the adapter reaches `ip` (loopback exemption included). An adapter
// with an IPv4 address reaches IPv4 targets only; IPv6 targets need an adapter without IPv4.
[[nodiscard]] bool adapter_reaches(const ResolvedAdapter& adapter, const asio::ip::address& ip);
// Whether a connection to `ip` may go through the choice: Down for a name-only choice, Family when
// the rule refuses it.
[[nodiscard]] std::expected<void, AdapterError> bind_for_address(const AdapterChoice& choice,
                                                                 const asio::ip::address& ip);
// The same check for an address's host before a client is built: names pass (their addresses are
// checked once resolved), literals follow bind_for_address.
[[nodiscard]] std::expected<void, AdapterError> bind_for_host(const AdapterChoice& choice, const url::Url& address);
// `ips` without the addresses a resolved adapter can't reach, order kept; unchanged otherwise.
[[nodiscard]] std::vector<asio::ip::address> keep_reachable_addresses(const AdapterChoice& choice,
                                                                      std::vector<asio::ip::address> ips);

// Ties an unconnected socket to the adapter: SO_BINDTODEVICE (skipped when the system refuses it
// for want of privilege), then bind to the adapter's address of the target's family, port 0.
// Fails with the system's error, or address_family_not_supported ("no address of that family").
[[nodiscard]] std::error_code bind_socket_to_adapter(const ResolvedAdapter& adapter, int fd,
                                                     const asio::ip::address& target);

// The source address of this computer's best route to `destination` (a UDP connect and
// getsockname; nothing is sent), or nothing when there is no route.
[[nodiscard]] std::optional<asio::ip::address> best_route_source(const asio::ip::address& destination);

using LocalAddressFinder = std::function<std::optional<asio::ip::address>(const asio::ip::address&)>;
// Set once at program start (best_route_source); later calls are ignored.
void set_local_address_finder(LocalAddressFinder finder);
// The program's start-up step, first thing in main in every mode: the finder is best_route_source.
void install_best_route_finder();
// The local address used towards `destination`, of its family: the finder's answer, or without a
// finder the first adapter's first address of that family.
[[nodiscard]] std::optional<asio::ip::address> local_address_for(const asio::ip::address& destination);

}  // namespace net
