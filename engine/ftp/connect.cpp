/*
 * Turns an FtpTarget into a logged-in FtpConnection set to binary transfers. The outer coroutine
 * races the whole job against the cancel token; inside it the host becomes a list of addresses,
 * the list is cut to what the adapter can use, and the addresses are tried in order. One attempt
 * goes through TCP, TLS where wanted, greeting, data protection, log-in and TYPE I, and stops at
 * the first step that fails. Failures travel as DownloadError values, and their kind decides
 * whether another address is tried.
 */
#include "engine/ftp/connect.h"

#include "core/ascii.h"
#include "core/runtime.h"
#include "engine/ftp/internal/time_limit.h"
#include "engine/ftp/session_pool.h"
#include "engine/net/lookup_error.h"
#include "engine/net/resolve.h"
#include "engine/net/tcp_connect.h"
#include "engine/files/internal/unicode.h"

#include <chrono>
#include <utility>
#include <vector>

namespace ftp {
namespace {

using download::DownloadError;
using download::NetKind;
using download::Result;

// Client failures of connect_one pass through here, so connect_all can tell from the kind of the
// result whether to move on to the next address or to stop.
DownloadError setup_error(const ClientError& error) { return error_to_download_error(error, NetKind::Connect); }

// The first matching entry wins. The pointer leads into target.pinned, so it holds only while the
// target lives and that list is unchanged.
const dns::PinnedHost* pinned_entry(const FtpTarget& target) {
  for (const auto& entry : target.pinned)
    if (ascii::iequals(entry.host, target.host)) return &entry;
  return nullptr;
}

asio::awaitable<Result<std::vector<asio::ip::address>>> server_addresses(rt::Runtime& runtime,
                                                                         const FtpTarget& target) {
  std::error_code parse_error;
  // The error_code overload does not throw: a host name just sets parse_error and falls through to
  // the pins and the lookup, while "::1" gives a list of one address.
  const auto literal = asio::ip::make_address(target.host, parse_error);
  if (!parse_error) co_return std::vector<asio::ip::address>{literal};
  // A pinned entry is final even when its list is empty: no lookup follows, and connect_all then
  // has nothing to try.
  if (const auto* entry = pinned_entry(target)) co_return entry->addresses;

  std::vector<std::string> no_extra_certificates;
  dns::ResolverOptions resolver_options;
  auto lookup = dns::resolve_for_ftp(runtime, target.host, target.port, target.dns, target.adapter,
                                     std::move(no_extra_certificates), resolver_options);
  // Two layers come back: the outer one is empty when time ran out, the inner one holds the
  // lookup's own result or error. Hence *found below, and **found for the addresses.
  auto found = co_await detail::within(std::move(lookup), target.connect_timeout);
  if (!found) co_return std::unexpected(DownloadError(DownloadError::Net{NetKind::Timeout, {}}));
  if (!*found) {
    // The no-certificates case is recognised by its wording, so the test runs on the full text,
    // before strip_os_error_code changes it.
    const std::string text = dns::display_lookup_error(found->error());
    if (holds_no_certificates_text(text)) co_return std::unexpected(DownloadError(DownloadError::NoCertificates{}));
    co_return std::unexpected(DownloadError(DownloadError::Net{NetKind::Connect, download::strip_os_error_code(text)}));
  }
  co_return std::move(**found);
}

asio::awaitable<Result<FtpConnection>> connect_all(rt::Runtime& runtime, const FtpTarget& target) {
  // Stands as the answer when the loop below never runs; each Net failure or time-out overwrites
  // it.
  DownloadError last = DownloadError::Net{NetKind::Connect, "the server's name has no address"};
  auto listed = co_await server_addresses(runtime, target);
  if (!listed) co_return std::unexpected(listed.error());
  std::vector<asio::ip::address> ips = std::move(*listed);

  if (!ips.empty()) {
    // Taken before the list is moved and filtered: if no address is left, the bind error of the
    // front one explains why.
    const auto first = net::bind_for_address(target.adapter, ips.front());
    ips = net::keep_reachable_addresses(target.adapter, std::move(ips));
    if (ips.empty() && !first) co_return std::unexpected(DownloadError(DownloadError::Adapter{first.error()}));
  }
  // An adapter known only by name ends the call before any connection attempt. A failed lookup has
  // already returned by now, so its error comes first.
  if (const auto* name = target.adapter.name_only())
    co_return std::unexpected(DownloadError(DownloadError::Adapter{net::adapter_down(*name)}));

  for (const auto& ip : ips) {
    const asio::ip::tcp::endpoint address(ip, target.port);
    auto attempt = connect_one(target, address);
    // Each address gets the full time-out afresh: with 10 seconds and three silent addresses, the
    // loop takes about 30.
    auto outcome = co_await detail::within(std::move(attempt), target.connect_timeout);
    if (!outcome) {
      last = DownloadError::Net{NetKind::Timeout, {}};
      continue;
    }
    if (*outcome) co_return std::move(**outcome);
    if (outcome->error().is<DownloadError::Net>()) {
      last = outcome->error();
      continue;
    }
    // The remaining kinds, such as a refused log-in, are not tied to one address, so going on
    // would only repeat them.
    co_return std::unexpected(outcome->error());
  }
  co_return std::unexpected(last);
}

}  // namespace

asio::awaitable<Result<FtpConnection>> connect(rt::Runtime& runtime, const FtpTarget& target, rt::CancelToken token) {
  // An asio awaitable starts only when awaited, so connect_all begins to run inside
  // until_cancelled. Its frame holds references to runtime and target.
  auto work = connect_all(runtime, target);
  auto outcome = co_await rt::until_cancelled(std::move(token), std::move(work));
  if (!outcome) co_return std::unexpected(DownloadError(DownloadError::Cancelled{}));
  co_return std::move(*outcome);
}

asio::awaitable<Result<FtpConnection>> connect_one(const FtpTarget& target, asio::ip::tcp::endpoint address) {
  // Checked before a socket is opened. AUTH TLS and plain FTP go on with an adapter; only TLS from
  // the first byte is turned down.
  if (target.security == FtpSecurity::Implicit && !target.adapter.is_none()) {
    const auto* adapter = target.adapter.adapter();
    std::string label = adapter ? adapter->label : *target.adapter.name_only();
    co_return std::unexpected(DownloadError(DownloadError::Adapter{
        net::AdapterError{net::AdapterError::NotSupported{std::move(label), "ftps://"}}}));
  }

  const auto started = std::chrono::steady_clock::now();
  auto connecting = net::connect_stream(address, target.adapter);
  auto socket = co_await std::move(connecting);
  if (!socket) {
    // An adapter failure outranks the socket's error code, because it ends the search over
    // addresses, while a Net error lets it go on.
    if (socket.error().adapter) co_return std::unexpected(DownloadError(DownloadError::Adapter{*socket.error().adapter}));
    co_return std::unexpected(setup_error(io_error(socket.error().code, net::display_connect_error(socket.error()))));
  }
  // The TCP connect is one round trip to the server, whatever TLS and the greeting add after it.
  if (target.server) {
    const auto ip = address.address();
    // An IPv4-mapped IPv6 address is noted in its IPv4 form, so one server does not appear under
    // two spellings.
    const auto shown =
        ip.is_v6() && ip.to_v6().is_v4_mapped() ? asio::ip::address(asio::ip::make_address_v4(asio::ip::v4_mapped, ip.to_v6())) : ip;
    server::AnswerIdentity identity;
    identity.peer_address = shown.to_string();
    target.server->note_identity(identity);
    target.server->note_connect_time(std::chrono::steady_clock::now() - started);
  }

  TlsSetup tls_setup;
  tls_setup.context = target.tls;
  tls_setup.host = target.host;
  // A placeholder that both branches below overwrite.
  ClientResult<FtpConnection> opened = std::unexpected(ClientError{});
  if (target.security == FtpSecurity::Implicit) {
    opened = co_await FtpConnection::open_implicit(std::move(*socket), tls_setup);
  } else {
    opened = co_await FtpConnection::open(std::move(*socket));
  }
  if (!opened) co_return std::unexpected(setup_error(opened.error()));
  FtpConnection connection = std::move(*opened);

  // The upgrade comes before login, so that user name and password travel inside TLS.
  if (target.security == FtpSecurity::Explicit) {
    auto upgraded = co_await connection.upgrade(tls_setup);
    if (!upgraded) co_return std::unexpected(setup_error(upgraded.error()));
  }
  // Also needed for implicit TLS, since TLS on the control connection does not cover the data
  // connections. A refusal fails the attempt; there is no falling back to unprotected data.
  if (target.security != FtpSecurity::Plain) {
    auto protected_data = co_await connection.protect_data();
    if (!protected_data) co_return std::unexpected(setup_error(protected_data.error()));
  }
  auto logged_in = co_await connection.login(target.user, target.password);
  if (!logged_in) co_return std::unexpected(setup_error(logged_in.error()));
  auto binary = co_await connection.set_binary();
  if (!binary) co_return std::unexpected(setup_error(binary.error()));
  configure_session(target, connection);
  co_return std::move(connection);
}

}  // namespace ftp
