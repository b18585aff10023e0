#pragma once
// How names are looked up (the system's resolver, or servers asked over plain DNS on TCP, DNS over
// TLS or DNS over HTTPS) and the errors of a lookup with their user texts.

#include "engine/net/adapters.h"
#include "engine/net/lookup_error.h"

#include <asio/ip/address.hpp>
#include <asio/ip/tcp.hpp>

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace dns {

struct DnsConfig {
  enum class Kind { System, Plain, Tls, Https };
  Kind kind = Kind::System;
  std::vector<asio::ip::tcp::endpoint> servers;    // Plain, Tls
  std::string server_name;                         // Tls: the name the certificates must show
  std::string url;                                 // Https: the query endpoint
  std::vector<asio::ip::address> addresses;        // Https: fixed addresses of its host; may be empty
  std::string label;                               // names this DNS in messages
  bool fallback = false;                             // ask the system when the servers fail
  bool operator==(const DnsConfig&) const = default;
};

// The resolver name of the operating system's lookups in messages.
inline constexpr const char* kSystemDns = "the system's DNS";

// "{dns} says {host} doesn't exist"
[[nodiscard]] LookupError no_such_name(std::string dns, std::string host);
// "couldn't look up {host} with {dns}: {why}"
[[nodiscard]] LookupError lookup_failed(std::string dns, std::string host, std::string why);
// "{dns}: {why}": the configured DNS can't be set up
[[nodiscard]] LookupError resolver_failed(std::string dns, std::string why);
[[nodiscard]] LookupError adapter_problem(net::AdapterError error);

// A failed lookup by the operating system, its own words ("Name or service not known").
struct SystemLookupError {
  std::string host;
  std::string message;
  bool operator==(const SystemLookupError&) const = default;
};

// Name resolution for HTTP connections passes the system's failures on unchanged.
using ResolveFailure = std::variant<LookupError, SystemLookupError>;
[[nodiscard]] std::string display_resolve_failure(const ResolveFailure& failure);

}  // namespace dns
