/*
 * Turns a host name into the addresses to connect to, for HTTP through EngineResolver and for FTP
 * and the DNS test through free functions. An HTTP resolution takes pinned addresses first, then
 * an address literal, then either the system's resolver or the configured servers; the result
 * passes the adapter filter and, when two or more addresses remain, the preference step.
 * Resolutions of one EngineResolver share a built library resolver, started by the first that
 * needs it and awaited by the others. FTP and the test build one for the single call.
 */
#include "engine/net/resolve.h"
#include "core/ascii.h"

#include "core/log.h"
#include "core/runtime.h"
#include "core/sync.h"
#include "engine/net/dns_providers.h"
#include "engine/net/dns_transport.h"
#include "engine/files/internal/unicode.h"
#include "engine/net/system_lookup.h"

#include <map>
#include <mutex>

namespace dns {
namespace {

using Addresses = std::vector<asio::ip::address>;
using LibraryOutcome = std::expected<std::shared_ptr<LibraryResolver>, LookupError>;

// Strips square brackets of either direction from both ends before parsing, so "[::1]" is read as
// "::1". A host name fails the parse and gives nothing.
std::optional<asio::ip::address> literal_of(std::string_view host) {
  while (!host.empty() && (host.front() == '[' || host.front() == ']')) host.remove_prefix(1);
  while (!host.empty() && (host.back() == '[' || host.back() == ']')) host.remove_suffix(1);
  std::error_code ec;
  auto ip = asio::ip::make_address(std::string(host), ec);
  if (ec) return std::nullopt;
  return ip;
}

LookupError down(const std::string& name) { return adapter_problem(net::adapter_down(name)); }

// One running build of the engine's resolver, awaited by every resolution that needs it.
struct Build {
  rt::Event done;
  // Empty until the build ends. It is written before done is set, so a waiter may dereference it
  // once its wait returns.
  std::optional<LibraryOutcome> outcome;
};

// The configured servers, the negative-answer rule and the fallback, shared by HTTP and FTP.
asio::awaitable<std::expected<Addresses, LookupError>> ask_configured(rt::Runtime& runtime, LibraryResolver& library,
                                                                     const DnsConfig& config, std::string host,
                                                                     std::uint16_t port, const MessageSink& on_message) {
  auto found = co_await library.lookup_ip(host);
  if (found) co_return std::move(*found);
  // A negative answer is final: it returns before the fallback is considered, so the system is not
  // asked about a name the configured servers deny. Only other failures reach the fallback.
  if (found.error().negative)
    co_return std::unexpected(no_such_name(config.label, host));
  if (!config.fallback) co_return std::unexpected(lookup_failed(config.label, host, found.error().message));
  const std::string why = found.error().message;
  auto system = co_await system_lookup(runtime, host, port);
  if (!system)
    co_return std::unexpected(lookup_failed(config.label, host, system_lookup_text(system.error())));
  const std::string line = "Couldn't look up " + host + " with " + config.label + " (" + why + "); used " +
                           kSystemDns + " instead";
  // The line is logged in each case; the sink is optional and may be empty.
  logging::get("zarodownload::engine").info("{}", line);
  if (on_message) on_message(line);
  co_return std::move(*system);
}

}  // namespace

// State kept alive by the resolver and by each running resolution or build through shared
// ownership. The constructor fills runtime, pinned and parts, which are then read without a lock;
// mu guards library and building. The runtime is not owned.
struct EngineResolver::Shared {
  rt::Runtime* runtime = nullptr;
  std::map<std::string, Addresses> pinned;
  ResolverParts parts;
  // The built resolver stays for the resolver's life. A failed build is handed to the resolutions
  // that waited for it and then forgotten, so a passing failure (the query endpoint's own name
  // not found yet) does not fail every later lookup.
  std::mutex mu;
  std::shared_ptr<LibraryResolver> library;
  std::shared_ptr<Build> building;
};

namespace {

// Returns the finished resolver, joins a running build, or starts one. If three resolutions arrive
// before the first build ends, the first creates the Build and the other two pick up the same
// object and wait on it.
asio::awaitable<LibraryOutcome> library_of(std::shared_ptr<EngineResolver::Shared> s) {
  std::shared_ptr<Build> build;
  bool start = false;
  {
    std::lock_guard lock(s->mu);
    if (s->library) co_return s->library;
    if (!s->building) {
      s->building = std::make_shared<Build>();
      start = true;
    }
    // Each caller keeps its own reference, because the finished build resets s->building, possibly
    // before a waiter has read the outcome.
    build = s->building;
  }
  if (start) {
    // A task of its own: the build goes on when the resolution that started it is cancelled.
    auto run = [s, build]() -> asio::awaitable<void> {
      auto outcome = co_await build_library_resolver(*s->runtime, s->parts.config, s->parts.extra_certificates,
                                                     s->parts.adapter, s->parts.options);
      {
        std::lock_guard lock(s->mu);
        // Storing the resolver and clearing the build happen under one lock, so no caller can find
        // both empty after a success and start a second build. The outcome is copied here first,
        // since it is moved from below.
        if (outcome) s->library = *outcome;
        s->building.reset();
        build->outcome = std::move(outcome);
      }
      // Set after the outcome is in place and with the lock released, so woken tasks don't run
      // into a held mutex.
      build->done.set();
    };
    (void)rt::spawn(*s->runtime, std::move(run));
  }
  co_await build->done.wait();
  // A copy, not a move: several waiters may read the same outcome.
  co_return *build->outcome;
}

asio::awaitable<std::expected<Addresses, ResolveFailure>> resolve_host(std::shared_ptr<EngineResolver::Shared> s,
                                                                      std::optional<Addresses> pinned, std::string host,
                                                                      std::uint16_t port) {
  const auto& parts = s->parts;
  // Checked before anything else, so even a pinned host or a literal fails when the adapter choice
  // yields only a name.
  if (const auto* name = parts.adapter.name_only()) co_return std::unexpected(down(*name));
  Addresses addresses;
  if (pinned) {
    addresses = std::move(*pinned);
  } else if (auto literal = literal_of(host)) {
    // Clients connect to literals without asking; answered here all the same.
    addresses = {*literal};
  } else if (parts.config.kind == DnsConfig::Kind::System || is_local_name(host)) {
    auto found = co_await system_lookup(*s->runtime, host, port);
    if (!found) co_return std::unexpected(SystemLookupError{.host = host, .message = system_lookup_text(found.error())});
    addresses = std::move(*found);
  } else {
    auto library = co_await library_of(s);
    if (!library) co_return std::unexpected(library.error());
    auto found = co_await ask_configured(*s->runtime, **library, parts.config, host, port, parts.on_message);
    if (!found) co_return std::unexpected(found.error());
    addresses = std::move(*found);
  }
  // Pinned and literal addresses go through this filter as well as looked-up ones.
  auto kept = filter_for_adapter(std::move(addresses), parts.adapter);
  if (!kept) co_return std::unexpected(kept.error());
  // With fewer than two addresses there is nothing to rank, so the preference step is skipped.
  if (kept->size() < 2) co_return std::move(*kept);
  co_return co_await choose_preferred(host, std::move(*kept), port, parts.adapter, parts.race);
}

}  // namespace

EngineResolver::EngineResolver(rt::Runtime& runtime, ResolverParts parts) : shared_(std::make_shared<Shared>()) {
  shared_->runtime = &runtime;
  for (auto& p : parts.pinned) {
    // Entries whose names differ only in case share one list, in the order given: "Host" with one
    // address and "host" with two yield three under "host".
    auto& list = shared_->pinned[ascii::lower(p.host)];
    list.insert(list.end(), p.addresses.begin(), p.addresses.end());
  }
  // The addresses now live in the map, so the list is emptied to avoid keeping a second copy
  // inside parts.
  parts.pinned.clear();
  shared_->parts = std::move(parts);
}

EngineResolver::~EngineResolver() = default;

asio::awaitable<std::expected<std::vector<asio::ip::address>, ResolveFailure>> EngineResolver::resolve(
    std::string host, std::optional<std::uint16_t> port, std::shared_ptr<DnsTime> time) const {
  // This local reference keeps the state alive across the waits below, even if the resolver object
  // is destroyed meanwhile.
  auto s = shared_;
  // Must match the lower-casing of the map's keys in the constructor, or pinned hosts written in
  // another case would be missed.
  host = ascii::lower(host);
  std::optional<Addresses> pinned;
  // Copied, because resolve_host moves the list out while the map has to serve later calls.
  if (const auto it = s->pinned.find(host); it != s->pinned.end()) pinned = it->second;
  const std::uint16_t connect_port = port.value_or(s->parts.port);
  const auto start = std::chrono::steady_clock::now();
  auto result = co_await resolve_host(s, std::move(pinned), host, connect_port);
  if (time) {
    const auto spent = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
    // Failed resolutions count too, as does time spent waiting for a shared build. Parallel
    // resolutions each add their full time, so the sum can exceed the time that passed. Relaxed
    // order is enough for a plain total.
    time->nanoseconds.fetch_add(spent.count(), std::memory_order_relaxed);
  }
  co_return result;
}

std::shared_ptr<EngineResolver> new_resolver(rt::Runtime& runtime, ResolverParts parts) {
  return std::make_shared<EngineResolver>(runtime, std::move(parts));
}

asio::awaitable<std::expected<std::vector<asio::ip::address>, LookupError>> resolve_for_ftp(
    rt::Runtime& runtime, std::string host, std::uint16_t port, DnsConfig config, net::AdapterChoice adapter,
    std::vector<std::string> extra_certificates, ResolverOptions options) {
  // Unlike in resolve_host, literals are handled before the name-only check; the adapter is tested
  // through bind_for_address, whose error becomes the lookup error.
  if (auto literal = literal_of(host)) {
    auto ok = net::bind_for_address(adapter, *literal);
    if (!ok) co_return std::unexpected(adapter_problem(ok.error()));
    co_return Addresses{*literal};
  }
  if (const auto* name = adapter.name_only()) co_return std::unexpected(down(*name));
  host = ascii::lower(host);
  Addresses addresses;
  if (config.kind == DnsConfig::Kind::System || is_local_name(host)) {
    auto found = co_await system_lookup(runtime, host, port);
    if (!found)
      co_return std::unexpected(lookup_failed(kSystemDns, host, system_lookup_text(found.error())));
    addresses = std::move(*found);
  } else {
    auto library = co_await build_library_resolver(runtime, config, std::move(extra_certificates), adapter, options);
    if (!library) co_return std::unexpected(library.error());
    // With an empty sink, a use of the fallback shows up in the log alone.
    const MessageSink no_messages;
    auto found = co_await ask_configured(runtime, **library, config, host, port, no_messages);
    if (!found) co_return std::unexpected(found.error());
    addresses = std::move(*found);
  }
  // The filter's outcome is returned as it is, so its error reaches the caller.
  auto kept = filter_for_adapter(std::move(addresses), adapter);
  co_return kept;
}

asio::awaitable<std::expected<TimedLookup, LookupError>> test_lookup(rt::Runtime& runtime, DnsConfig config,
                                                                    std::string host,
                                                                    std::vector<std::string> extra_certificates,
                                                                    net::AdapterChoice adapter,
                                                                    ResolverOptions options) {
  constexpr std::uint16_t kPort = 443;
  // Started before the resolver is built, so the reported time includes that setup. A failed test
  // returns its error without a time.
  const auto start = std::chrono::steady_clock::now();
  Addresses addresses;
  if (config.kind == DnsConfig::Kind::System) {
    auto found = co_await system_lookup(runtime, host, kPort);
    if (!found) co_return std::unexpected(lookup_failed(kSystemDns, host, system_lookup_text(found.error())));
    addresses = std::move(*found);
  } else {
    auto library = co_await build_library_resolver(runtime, config, std::move(extra_certificates), adapter, options);
    if (!library) co_return std::unexpected(library.error());
    const MessageSink no_messages;
    auto found = co_await ask_configured(runtime, **library, config, host, kPort, no_messages);
    if (!found) co_return std::unexpected(found.error());
    addresses = std::move(*found);
  }
  co_return TimedLookup{std::chrono::steady_clock::now() - start, std::move(addresses)};
}

}  // namespace dns
