/*
 * Looks up host names by asking configured DNS servers over TCP, TLS or HTTPS.
 * build_library_resolver turns a DnsConfig into a list of ServerEntry and prepares what the
 * transport needs: a TLS context, or one HTTP client for each server. lookup_ip then tries the
 * hosts table, the cache and the servers, in that order. The resolver and its running lookups
 * share one Impl, in which only the cache changes after the build, under cache_mu.
 */
#include "engine/net/dns_resolver.h"
#include "core/ascii.h"

#include "core/log.h"
#include "core/runtime.h"
#include "core/url.h"
#include "engine/net/dns_transport.h"
#include "engine/net/internal/client_network.h"
#include "engine/net/internal/dns_exchange.h"
#include "engine/net/internal/dns_wire.h"
#include "engine/http/internal/http_transport.h"
#include "engine/net/internal/net_text.h"
#include "engine/files/internal/unicode.h"
#include "engine/net/system_lookup.h"

#include <asio/ssl/context.hpp>

#include <openssl/rand.h>
#include <openssl/x509.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace dns {
namespace {

using Clock = std::chrono::steady_clock;
// Upper limit for the lifetime of a cached answer, whatever TTL the server gives.
constexpr std::chrono::seconds kLongestCache{300};

LookupError setup(const DnsConfig& config, std::string why) { return resolver_failed(config.label, std::move(why)); }

using net_text::parse_ip;

std::uint16_t random_id() {
  std::uint16_t id = 0;
  if (RAND_bytes(reinterpret_cast<unsigned char*>(&id), sizeof id) != 1) id = static_cast<std::uint16_t>(std::rand());
  return id;
}

// A private file holding the system's trusted certificates plus the extra ones, for the HTTP
// transport, which takes one CA file. Removed with the resolver.
class CaFile {
 public:
  static std::expected<std::unique_ptr<CaFile>, std::string> write(const std::vector<std::string>& extra) {
    const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
    std::filesystem::path dir = runtime_dir != nullptr && *runtime_dir != '\0' ? std::filesystem::path(runtime_dir)
                                                                                : std::filesystem::temp_directory_path();
    std::string path = (dir / "zd-dns-ca-XXXXXX").string();
    // Replaces the X's inside path itself, so path holds the real file name from here on.
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);  // 0600, O_EXCL
    if (fd < 0) return std::unexpected("cannot write the trusted certificates: " + std::error_code(errno, std::generic_category()).message());
    ::close(fd);
    // Takes ownership as soon as the file exists, so that the destructor removes it when a later
    // step fails.
    auto file = std::unique_ptr<CaFile>(new CaFile(path));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::ifstream system(X509_get_default_cert_file(), std::ios::binary);
    // The added line end keeps the next certificate's first line apart if the file has no final
    // newline. If the system's file can't be opened, the result holds the extra certificates
    // alone.
    if (system) out << system.rdbuf() << '\n';
    for (const auto& pem : extra) out << pem << '\n';
    // Pushes buffered data out now, so that a full disk is reported here and not lost in the
    // stream's destructor.
    if (!out.flush()) return std::unexpected("cannot write the trusted certificates to " + path);
    return file;
  }
  ~CaFile() { ::unlink(path_.c_str()); }
  CaFile(const CaFile&) = delete;
  CaFile& operator=(const CaFile&) = delete;
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  explicit CaFile(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

// The system's trust store plus the extra certificates.
std::expected<std::shared_ptr<asio::ssl::context>, std::string> make_tls(const std::vector<std::string>& extra) {
  auto ctx = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_client);
  std::error_code ec;
  ctx->set_default_verify_paths(ec);
  if (ec) return std::unexpected(ec.message());
  for (const auto& pem : extra) {
    ctx->add_certificate_authority(asio::buffer(pem), ec);
    if (ec) return std::unexpected("an extra trusted certificate can't be read: " + ec.message());
  }
  // Without peer verification a client handshake would go on whatever certificate the server
  // shows, and the store loaded above would have no effect.
  ctx->set_verify_mode(asio::ssl::verify_peer);
  return ctx;
}

// Holds found addresses only. Failures and negative answers are not cached, so the next lookup of
// such a name asks the servers again.
struct CacheEntry {
  std::vector<asio::ip::address> addresses;
  Clock::time_point expires;
};

}  // namespace

struct LibraryResolver::Impl {
  rt::Runtime* runtime = nullptr;
  DnsConfig config;
  net::AdapterChoice adapter;
  ResolverOptions options;
  std::vector<ServerEntry> servers;
  std::shared_ptr<asio::ssl::context> tls;
  // Its path is given to the HTTPS clients. Members are destroyed in reverse order, so the
  // references to the clients are dropped before the file is removed.
  std::unique_ptr<CaFile> ca_file;
  std::vector<std::shared_ptr<http::Client>> https_clients;  // by server index; null for other transports
  std::shared_ptr<const wire::HostsTable> hosts;
  std::mutex cache_mu;
  std::map<std::string, CacheEntry> cache;
};

// Splits the query URL into what a connection needs. Called while building, and again by
// server_entries, so both see the same checks and defaults.
std::expected<DohTarget, LookupError> doh_target(const DnsConfig& config) {
  auto parsed = url::Url::parse(config.url);
  if (!parsed) return std::unexpected(setup(config, config.url + ": " + std::string(parsed.error().message())));
  if (parsed->scheme() != "https") return std::unexpected(setup(config, config.url + ": not an https:// address"));
  if (parsed->host().empty()) return std::unexpected(setup(config, config.url + ": no server"));
  DohTarget target;
  // Without the brackets of an IPv6 literal, so that parse_ip below can recognise it.
  target.server_name = std::string(parsed->host_unbracketed());
  target.port = parsed->port().value_or(443);
  target.path = parsed->path().empty() ? "/" : std::string(parsed->path());
  // Set when the URL's host is itself an address; then there is no name to look up.
  target.literal = parse_ip(target.server_name);
  return target;
}

// Lists the servers that can be reached through the adapter, in the order lookup_ip asks them. A
// successful result is never empty. doh_addresses matters for HTTPS alone, where the caller has
// already found the addresses of the URL's host.
std::expected<std::vector<ServerEntry>, LookupError> server_entries(const DnsConfig& config,
                                                                   const net::AdapterChoice& adapter,
                                                                   const std::vector<asio::ip::address>& doh_addresses) {
  std::vector<ServerEntry> entries;
  switch (config.kind) {
    case DnsConfig::Kind::System:
      return std::unexpected(setup(config, "the system's DNS is not asked through the engine's resolver"));
    case DnsConfig::Kind::Plain:
    case DnsConfig::Kind::Tls: {
      const bool tls = config.kind == DnsConfig::Kind::Tls;
      for (const auto& s : servers_through_adapter(adapter, config.servers)) {
        entries.push_back(ServerEntry{.address = s.address(),
                                      .port = s.port(),
                                      .transport = tls ? ServerEntry::Transport::Tls : ServerEntry::Transport::Tcp,
                                      .server_name = tls ? config.server_name : std::string()});
      }
      break;
    }
    case DnsConfig::Kind::Https: {
      auto target = doh_target(config);
      if (!target) return std::unexpected(target.error());
      std::vector<asio::ip::address> v4, v6;
      // IPv4 goes first and the order within each family is kept: {v6a, v4a, v6b, v4b} becomes
      // v4a, v4b, v6a, v6b.
      for (const auto& ip : net::keep_reachable_addresses(adapter, doh_addresses)) (ip.is_v4() ? v4 : v6).push_back(ip);
      v4.insert(v4.end(), v6.begin(), v6.end());
      for (const auto& ip : v4) {
        entries.push_back(ServerEntry{.address = ip,
                                      .port = target->port,
                                      .transport = ServerEntry::Transport::Https,
                                      .server_name = target->server_name,
                                      .path = target->path});
      }
      break;
    }
  }
  // The rest explains an empty list: an adapter known only by name is reported as down, a resolved
  // one as lacking addresses of the right kind, and without an adapter no server was given.
  if (!entries.empty()) return entries;
  if (const auto* name = adapter.name_only())
    return std::unexpected(adapter_problem(net::adapter_down(*name)));
  if (const auto* resolved = adapter.adapter())
    return std::unexpected(setup(config, "none of its servers can be reached through " + resolved->label +
                                             ": it has no address of their kind (IPv4 or IPv6)"));
  return std::unexpected(setup(config, "no server given"));
}

LibraryResolver::LibraryResolver(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
LibraryResolver::~LibraryResolver() = default;

// The reference is good only as long as the resolver or one of its lookups keeps the Impl alive.
const std::vector<ServerEntry>& LibraryResolver::servers() const { return impl_->servers; }

asio::awaitable<std::expected<std::vector<asio::ip::address>, QueryFailure>> LibraryResolver::lookup_ip(std::string host) {
  auto impl = impl_;  // the lookup keeps the resolver's parts alive
  // DNS names ignore case, so one spelling serves as the key for both the hosts table and the
  // cache.
  host = ascii::lower(host);
  // A match here is returned without touching the cache or the network.
  if (auto known = impl->hosts->lookup(host); !known.empty()) co_return known;
  {
    // The block ends the lock before the first co_await. Held across a suspension, it would block
    // other lookups and might be released on another thread. Two lookups of one uncached name may
    // therefore both ask the servers, and the later answer replaces the earlier.
    std::lock_guard lock(impl->cache_mu);
    if (auto it = impl->cache.find(host); it != impl->cache.end()) {
      if (it->second.expires > Clock::now()) co_return it->second.addresses;
      impl->cache.erase(it);
    }
  }

  std::string last_error = "no server answered";
  // A round asks every server once, in order: 2 attempts with 3 servers make at most 6 exchanges.
  // An attempts value of 0 still gives one round.
  for (unsigned round = 0; round < std::max(1u, impl->options.attempts); ++round) {
    for (std::size_t i = 0; i < impl->servers.size(); ++i) {
      const auto& server = impl->servers[i];
      const bool https = server.transport == ServerEntry::Transport::Https;
      // DNS over HTTPS uses id 0 (RFC 8484 4.1); each query has its own exchange there.
      const std::uint16_t id_a = https ? 0 : random_id();
      // Differs from id_a in every case, since 65535 wraps to 0, so the two answers can be told
      // apart.
      const std::uint16_t id_aaaa = https ? 0 : static_cast<std::uint16_t>(id_a + 1);
      auto a = wire::make_query(host, wire::QueryType::A, id_a);
      auto aaaa = wire::make_query(host, wire::QueryType::AAAA, id_aaaa);
      // A name that can't be put into a query fails the same way for every server, so the lookup
      // ends here without trying the others.
      if (!a || !aaaa) co_return std::unexpected(QueryFailure{.message = a ? aaaa.error() : a.error()});
      const detail::Queries queries{.a = std::move(*a), .aaaa = std::move(*aaaa), .id_a = id_a, .id_aaaa = id_aaaa};

      detail::Exchange exchange = std::unexpected(std::string());
      if (https) {
        // The clients were created in the order of the servers, so the same index fits both.
        exchange = co_await detail::exchange_https(*impl->https_clients[i], server, queries, impl->options.timeout);
      } else {
        auto* tls = server.transport == ServerEntry::Transport::Tls ? impl->tls.get() : nullptr;
        exchange = co_await detail::exchange_stream(server, tls, impl->adapter, queries, impl->options.timeout);
      }
      // No usable exchange with this server: its error is kept and the next one is asked.
      if (!exchange) {
        last_error = exchange.error();
        continue;
      }
      const auto ra = wire::parse_answer(exchange->a, id_a, wire::QueryType::A);
      const auto raaaa = wire::parse_answer(exchange->aaaa, id_aaaa, wire::QueryType::AAAA);
      using Status = wire::Answer::Status;
      // One family is enough. If A brings addresses and AAAA fails, the lookup succeeds with the
      // IPv4 addresses, and the failure is not reported.
      if (ra.status == Status::Addresses || raaaa.status == Status::Addresses) {
        std::vector<asio::ip::address> out = ra.addresses;
        out.insert(out.end(), raaaa.addresses.begin(), raaaa.addresses.end());
        // UINT32_MAX leaves a family without addresses out of the minimum. TTLs of 60 and 120 give
        // 60; a lone TTL of 900 gives 900, which the next step cuts to 300 s.
        std::uint32_t ttl = std::min(ra.status == Status::Addresses ? ra.ttl : UINT32_MAX,
                                     raaaa.status == Status::Addresses ? raaaa.ttl : UINT32_MAX);
        const auto keep = std::min<std::chrono::seconds>(std::chrono::seconds(ttl), kLongestCache);
        // A TTL of 0 means the answer serves this lookup only.
        if (keep.count() > 0) {
          std::lock_guard lock(impl->cache_mu);
          impl->cache[host] = CacheEntry{out, Clock::now() + keep};
        }
        co_return out;
      }
      // NoData for one type and a failure for the other is not final: the name may have addresses
      // of the failed type, so the next server is asked.
      const auto negative = [](Status s) { return s == Status::NoSuchName || s == Status::NoData; };
      // A name that doesn't exist has no records of either type; the servers are trusted on that.
      if (ra.status == Status::NoSuchName || raaaa.status == Status::NoSuchName ||
          (negative(ra.status) && negative(raaaa.status)))
        co_return std::unexpected(QueryFailure{.negative = true, .message = "no such name"});
      last_error = ra.status == Status::Failed ? ra.error : raaaa.error;
    }
  }
  // Only the last failure is reported; those of earlier servers were overwritten.
  co_return std::unexpected(QueryFailure{.message = std::move(last_error)});
}

asio::awaitable<std::expected<std::shared_ptr<LibraryResolver>, LookupError>> build_library_resolver(
    rt::Runtime& runtime, DnsConfig config, std::vector<std::string> extra_certificates, net::AdapterChoice adapter,
    ResolverOptions options) {
  // The messages are ldns's work: without it no server can be asked.
  if (auto ready = wire::wire_ready(); !ready) co_return std::unexpected(setup(config, std::move(ready.error())));
  std::vector<asio::ip::address> doh_addresses;
  std::optional<DohTarget> target;
  // DNS over HTTPS is configured by URL, so the server's own addresses must be known first: the
  // literal in the URL, else the configured ones, else a system lookup.
  if (config.kind == DnsConfig::Kind::Https) {
    auto parsed = doh_target(config);
    if (!parsed) co_return std::unexpected(parsed.error());
    target = std::move(*parsed);
    if (target->literal) {
      doh_addresses = {*target->literal};
    } else if (!config.addresses.empty()) {
      doh_addresses = config.addresses;
    } else {
      // This has to be the system's resolver, since the one being built can't answer for its own
      // server yet.
      auto found = co_await system_lookup(runtime, target->server_name, target->port);
      if (!found)
        co_return std::unexpected(lookup_failed(config.label, target->server_name, system_lookup_text(found.error())));
      doh_addresses = std::move(*found);
    }
  }
  auto entries = server_entries(config, adapter, doh_addresses);
  if (!entries) co_return std::unexpected(entries.error());

  auto impl = std::make_shared<LibraryResolver::Impl>();
  impl->runtime = &runtime;
  impl->adapter = adapter;
  impl->options = options;
  impl->servers = std::move(*entries);
  if (config.kind == DnsConfig::Kind::Tls) {
    // Reading the trust store costs milliseconds at every start: only DNS over TLS needs it here.
    auto tls = make_tls(extra_certificates);
    if (!tls) co_return std::unexpected(setup(config, tls.error()));
    impl->tls = std::move(*tls);
  }

  if (config.kind == DnsConfig::Kind::Https) {
    // Without extra certificates no file is written and the client's CA setting keeps its default.
    if (!extra_certificates.empty()) {
      auto file = CaFile::write(extra_certificates);
      if (!file) co_return std::unexpected(setup(config, file.error()));
      impl->ca_file = std::move(*file);
    }
    // One client for each address, so that lookup_ip itself moves on to the next address when one
    // fails.
    for (const auto& server : impl->servers) {
      http::ClientConfig cc;
      cc.version = http::HttpVersion::Http2;
      cc.proxy.mode = http::Proxy::Mode::None;
      cc.connect_timeout = options.timeout;
      // The cast drops fractions of a second and the added second makes up for it: 2500 ms gives 3
      // s, never less than the timeout itself.
      cc.read_timeout = std::chrono::duration_cast<std::chrono::seconds>(options.timeout) + std::chrono::seconds(1);
      cc.idle_connections = 2;
      // Ties the server's name to this one address, so the client needs no lookup of its own. A
      // literal address in the URL needs no such entry.
      if (!target->literal) cc.resolve = {resolve_entry(server.server_name, server.port, {server.address})};
      if (impl->ca_file) cc.tls.ca_file = impl->ca_file->path();
      // Takes cc over by move, so every client setting has to be made above this line.
      auto bound = net::apply_bind(std::move(cc), adapter, net::is_loopback_address(server.address));
      if (!bound) co_return std::unexpected(adapter_problem(bound.error()));
      auto client = http::Client::create(runtime, std::move(*bound));
      if (!client) co_return std::unexpected(setup(config, client.error().message));
      impl->https_clients.push_back(std::move(*client));
    }
  } else {
    impl->https_clients.resize(impl->servers.size());
  }
  // Fetched once, so this resolver keeps the same table for its whole life. lookup_ip uses it
  // without a null test, so it must be set before the resolver is handed out.
  impl->hosts = wire::HostsTable::read(options.hosts_file);
  // Moved last, because the error messages above still need its label.
  impl->config = std::move(config);
  co_return std::make_shared<LibraryResolver>(std::move(impl));
}

}  // namespace dns
