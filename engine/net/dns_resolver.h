#pragma once
// The engine's own stub resolver over configured servers: plain DNS on TCP, DNS over TLS and DNS
// over HTTPS (RFC 8484), every connection through the chosen adapter, the hosts file read first.

#include "engine/net/dns_config.h"

#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rt {
class Runtime;
}

namespace dns {

struct ServerEntry {
  enum class Transport { Tcp, Tls, Https };
  asio::ip::address address{};
  std::uint16_t port = 0;
  Transport transport = Transport::Tcp;
  std::string server_name;  // Tls, Https: the name the certificate must show
  std::string path;         // Https
  bool operator==(const ServerEntry&) const = default;
};

struct ResolverOptions {
  std::chrono::milliseconds timeout{4000};       // one exchange with one server
  unsigned attempts = 1;                          // rounds over the server list
  std::filesystem::path hosts_file{"/etc/hosts"}; // answers before any server is asked
};

// A failed query. Negative: the servers say the name has no address (no fallback for that).
struct QueryFailure {
  bool negative = false;
  std::string message;
};

// The query endpoint of an Https configuration.
struct DohTarget {
  std::string server_name;  // the host without brackets
  std::uint16_t port = 443;
  std::string path;         // "/" when the address has none
  std::optional<asio::ip::address> literal;  // the host when it is an address
};

// Setup errors for an address that doesn't parse, isn't https or has no host.
[[nodiscard]] std::expected<DohTarget, LookupError> doh_target(const DnsConfig& config);

// The servers of a configuration the adapter reaches, IPv4 ones first, or the error that explains
// why none is left. Https takes the addresses of its host in `doh_addresses`.
[[nodiscard]] std::expected<std::vector<ServerEntry>, LookupError> server_entries(
    const DnsConfig& config, const net::AdapterChoice& adapter, const std::vector<asio::ip::address>& doh_addresses);

class LibraryResolver {
 public:
  struct Impl;
  explicit LibraryResolver(std::shared_ptr<Impl> impl);
  ~LibraryResolver();

  // The A and AAAA records of `host`, asked together (IPv4 addresses first): the hosts file first,
  // then the servers in order until one answers. Any task may call it, many at once.
  asio::awaitable<std::expected<std::vector<asio::ip::address>, QueryFailure>> lookup_ip(std::string host);

  [[nodiscard]] const std::vector<ServerEntry>& servers() const;

 private:
  std::shared_ptr<Impl> impl_;
};

// Builds the resolver for a non-System configuration, with the system's trust store plus
// `extra_certificates` (PEM texts). Asks the system for a DNS-over-HTTPS host given by name unless
// the configuration lists its addresses. Fails as the resolver's setup error ("cannot load
// libldns.so.3: ...") when the DNS library can't be opened. The resolver must not outlive the runtime.
asio::awaitable<std::expected<std::shared_ptr<LibraryResolver>, LookupError>> build_library_resolver(
    rt::Runtime& runtime, DnsConfig config, std::vector<std::string> extra_certificates, net::AdapterChoice adapter,
    ResolverOptions options);

}  // namespace dns
