#pragma once
// Name resolution for the engine's connections: pinned hosts, the system's resolver for the System
// choice and for local names, otherwise the engine's resolver over the configured servers (built
// once per EngineResolver), the optional fallback to the system, the adapter filter, and for HTTP
// the preferred-address step.

#include "engine/net/connect_race.h"
#include "engine/net/dns_config.h"
#include "engine/net/dns_resolver.h"

#include <asio/awaitable.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rt {
class Runtime;
}

namespace dns {

struct PinnedHost {
  std::string host;
  std::vector<asio::ip::address> addresses;
};

// Time spent resolving, added to by every resolution that is given it (the server-information
// request measures its lookups this way).
struct DnsTime {
  std::atomic<std::int64_t> nanoseconds{0};
};

// Called with a line for the download's messages (the fallback to the system's DNS was used).
using MessageSink = std::function<void(std::string)>;

struct ResolverParts {
  std::vector<PinnedHost> pinned;
  std::uint16_t port = 443;  // the connections' port when a resolution doesn't name one
  DnsConfig config{};
  std::vector<std::string> extra_certificates;  // PEM texts trusted beside the system's store
  net::AdapterChoice adapter{};
  MessageSink on_message{};
  ResolverOptions options{};  // of the engine's resolver
  RaceTiming race{};
};

// One HTTP client's resolver, shared by all its connections. Must not outlive the runtime.
class EngineResolver {
 public:
  struct Shared;
  EngineResolver(rt::Runtime& runtime, ResolverParts parts);
  ~EngineResolver();

  // The addresses to connect to for (host, port), the preferred one first. `port` is the port
  // actually connected (the resolver's own when absent); `time`, when given, gets the time spent.
  // A failure of the system's resolver is passed on in its own words. Any task may call this,
  // many at once. No defaulted arguments: g++ 12 destroys a default made inside co_await twice.
  asio::awaitable<std::expected<std::vector<asio::ip::address>, ResolveFailure>> resolve(
      std::string host, std::optional<std::uint16_t> port, std::shared_ptr<DnsTime> time) const;

 private:
  std::shared_ptr<Shared> shared_;
};

// A resolver for one HTTP client; host names of `pinned` are compared in lower case.
[[nodiscard]] std::shared_ptr<EngineResolver> new_resolver(rt::Runtime& runtime, ResolverParts parts);

// Resolution for one FTP connection: literals checked against the adapter, the system's failures
// worded as lookup errors, no preferred-address step; the engine's resolver is built for this call.
asio::awaitable<std::expected<std::vector<asio::ip::address>, LookupError>> resolve_for_ftp(
    rt::Runtime& runtime, std::string host, std::uint16_t port, DnsConfig config, net::AdapterChoice adapter,
    std::vector<std::string> extra_certificates, ResolverOptions options);

// The options dialog's DNS test: `host` looked up on port 443 exactly as `config` says (the
// system's resolver for System, else the engine's resolver built for this call, with its
// fallback), without the literal, local-name, adapter-name and family rules of a connection.
struct TimedLookup {
  std::chrono::nanoseconds elapsed{};  // from the call to the answer, building the resolver included
  std::vector<asio::ip::address> addresses;
};
asio::awaitable<std::expected<TimedLookup, LookupError>> test_lookup(rt::Runtime& runtime, DnsConfig config,
                                                                    std::string host,
                                                                    std::vector<std::string> extra_certificates,
                                                                    net::AdapterChoice adapter,
                                                                    ResolverOptions options);

}  // namespace dns
