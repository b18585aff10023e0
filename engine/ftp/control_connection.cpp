/*
 * Runs the client side of an FTP control connection and opens the data connections its downloads
 * use. A typical command checks usable(), sets busy, sends one line and reads replies through
 * shared helpers, then clears busy through done(). Bytes from the socket or the TLS stream gather
 * in an inbox, are cut at line feeds and go to the parser until a whole reply stands. Two flags
 * keep commands and replies in step: broken ends the connection for good, and transfer_open makes
 * the next command first read the reply a transfer still owes.
 */
#include "engine/ftp/control_connection.h"
#include "core/ascii.h"

#include "engine/ftp/internal/time_limit.h"
#include "engine/ftp/internal/tls_stream.h"

#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/redirect_error.hpp>
#include <asio/ssl.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

#include <openssl/ssl.h>

#include <atomic>
#include <charconv>

namespace ftp {

using tcp = asio::ip::tcp;

// The whole state of one connection. At most one of plain and tls is set: a connection starts on
// the plain socket, and handshake moves that socket into the TLS stream. A fresh Impl has neither
// and is broken, which is what makes a default-constructed FtpConnection closed.
struct FtpConnection::Impl {
  std::optional<tcp::socket> plain;
  std::optional<detail::TlsStream> tls;
  // Kept with tls_host after a successful handshake, because each protected data connection needs
  // them for a TLS handshake of its own.
  tls::Context tls_context;
  std::string tls_host;
  std::string inbox;  // bytes read and not yet taken as lines
  // Keeps the lines of a multi-line reply between calls, so a reply may arrive over several reads.
  ReplyParser parser;
  std::vector<std::string> transcript;
  Reply greeting;  // the server's 220, as it came
  DataConnector connector = plain_data_connector();
  tcp::endpoint peer_ep, local_ep;
  std::chrono::milliseconds active_wait{30'000};
  std::uint64_t serial = 0;
  DataMode mode = DataMode::Passive;
  // Set only once the server has accepted PROT P; retrieve_on reads it to choose between a bare
  // and a TLS data stream.
  bool protect = false;
  bool broken = true;  // failed or abandoned half-way: no further command
  bool busy = false;   // a command is running (stays set when its task vanished mid-way)
  bool transfer_open = false;
  // Written only after a data handshake succeeds, so unprotected transfers leave the earlier value
  // in place.
  bool last_reused = false;
};

namespace {

std::atomic<std::uint64_t> g_serial{0};

constexpr std::size_t kReadChunk = 4096;

using Impl = FtpConnection::Impl;
using VoidResult = ClientResult<void>;

ClientError closed_error() {
  return io_error(std::make_error_code(std::errc::not_connected), "the connection to the server is closed");
}

std::unique_ptr<Impl> new_impl() {
  auto impl = std::make_unique<Impl>();
  // The first connection gets 1, which leaves 0 for a moved-from object. Relaxed order is enough,
  // since only uniqueness matters and no other data is published through the counter.
  impl->serial = g_serial.fetch_add(1, std::memory_order_relaxed) + 1;
  return impl;
}

ClientError unexpected_reply(const Reply& reply) { return reply_failure(reply.code, reply.text); }

asio::awaitable<VoidResult> write_line(Impl& s, std::string_view line) {
  // A line break inside a path would end the command early and turn the rest into a second one:
  // "RETR a\r\nNOOP" is two commands to the server. Nothing has been sent at this point, so the
  // connection is not marked broken.
  if (line.find_first_of("\r\n") != std::string_view::npos)
    co_return std::unexpected(ClientError{.kind = ClientError::Kind::BadAddress,
                                          .text = "the path holds a line break"});
  // The buffer handed to async_write only refers to this string, so it must live in the coroutine
  // frame until the write is over.
  std::string out;
  out.reserve(line.size() + 2);
  out += line;
  out += "\r\n";
  std::error_code ec;
  if (s.tls) {
    co_await asio::async_write(*s.tls, asio::buffer(out), asio::redirect_error(asio::use_awaitable, ec));
  } else if (s.plain) {
    co_await asio::async_write(*s.plain, asio::buffer(out), asio::redirect_error(asio::use_awaitable, ec));
  } else {
    co_return std::unexpected(closed_error());
  }
  if (ec) {
    // Part of the line may already be with the server, so no further command could be matched to
    // its reply.
    s.broken = true;
    co_return std::unexpected(detail::stream_error(ec));
  }
  // Recorded only after the whole line went out, and without its CRLF.
  s.transcript.emplace_back(line.starts_with("PASS ") ? std::string("PASS ****") : std::string(line));
  co_return VoidResult{};
}

// One whole reply, whatever its code.
asio::awaitable<ClientResult<Reply>> read_reply(Impl& s) {
  for (;;) {
    // Lines already received are used up before the next read, and what follows a finished reply
    // stays for the next call. With "150 Ok\r\n226 Do" in the inbox this call returns the 150, and
    // the next one reads on until the 226 line is whole.
    for (auto nl = s.inbox.find('\n'); nl != std::string::npos; nl = s.inbox.find('\n')) {
      // Only the line feed is cut off; a carriage return before it still reaches the parser.
      const std::string line = s.inbox.substr(0, nl);
      s.inbox.erase(0, nl + 1);
      auto fed = s.parser.feed(line);
      if (!fed) {
        s.broken = true;
        co_return std::unexpected(fed.error());
      }
      if (*fed) co_return std::move(**fed);
    }
    // The inbox now holds just one unfinished line, so this bounds what a server can make it grow
    // to without ever sending a line feed. A line of exactly kMaxReplyLine characters plus its
    // carriage return still passes.
    if (s.inbox.size() > kMaxReplyLine + 1) {
      s.broken = true;
      co_return std::unexpected(malformed("the server's answer has a line that is too long"));
    }
    char chunk[kReadChunk];
    std::error_code ec;
    std::size_t n = 0;
    if (s.tls) {
      n = co_await s.tls->async_read_some(asio::buffer(chunk), asio::redirect_error(asio::use_awaitable, ec));
    } else if (s.plain) {
      n = co_await s.plain->async_read_some(asio::buffer(chunk), asio::redirect_error(asio::use_awaitable, ec));
    } else {
      co_return std::unexpected(closed_error());
    }
    if (n == 0 || ec) {
      s.broken = true;
      // An orderly end, an end without TLS's closing message and an empty read all mean the same
      // here: the server has gone in the middle of a reply.
      if (!ec || ec == asio::error::eof || ec == asio::ssl::error::stream_truncated)
        co_return std::unexpected(io_error(std::make_error_code(std::errc::connection_reset),
                                           "the server closed the connection"));
      co_return std::unexpected(detail::stream_error(ec));
    }
    s.inbox.append(chunk, n);
  }
}

// Reads what an open transfer still owes (its final reply) before a new command.
asio::awaitable<VoidResult> settle(Impl& s) {
  // Needed when a data stream was dropped without finish_transfer: the 226 or 426 that is still to
  // come would otherwise be taken for the answer to the next command. The reply is discarded,
  // whatever its code.
  while (s.transfer_open) {
    auto reply = co_await read_reply(s);
    if (!reply) co_return std::unexpected(reply.error());
    if (!reply->preliminary()) s.transfer_open = false;
  }
  co_return VoidResult{};
}

// Sends one command and gives its first reply that is not preliminary.
asio::awaitable<ClientResult<Reply>> round_trip(Impl& s, std::string_view line) {
  // Settling comes before writing, so that the next reply read belongs to this line.
  auto settled = co_await settle(s);
  if (!settled) co_return std::unexpected(settled.error());
  auto sent = co_await write_line(s, line);
  if (!sent) co_return std::unexpected(sent.error());
  for (;;) {
    auto reply = co_await read_reply(s);
    // Read errors leave the loop as well; only 1xx replies keep it going.
    if (!reply || !reply->preliminary()) co_return reply;
  }
}

// exchange, with any reply but `want` (and `also` when given) turned into a Reply error.
asio::awaitable<ClientResult<Reply>> expect(Impl& s, std::string_view line, std::uint32_t want, std::uint32_t also) {
  // Callers with a single good code pass it twice. An unexpected code leaves the connection
  // usable, because the reply was read to its end; I/O errors pass through unchanged.
  auto reply = co_await round_trip(s, line);
  if (reply && reply->code != want && reply->code != also) co_return std::unexpected(unexpected_reply(*reply));
  co_return reply;
}

asio::awaitable<VoidResult> read_greeting(Impl& s) {
  // The number of 120 replies has no limit here, so a bound on the waiting must come from the
  // caller.
  for (;;) {
    auto reply = co_await read_reply(s);
    if (!reply) co_return std::unexpected(reply.error());
    if (reply->code == 120) continue;  // "ready in a few minutes"
    if (reply->code != 220) co_return std::unexpected(unexpected_reply(*reply));
    s.greeting = std::move(*reply);
    co_return VoidResult{};
  }
}

// Moves the connection from the plain socket to TLS. Setup is taken by value, so its strings stay
// alive in the frame while the handshake is suspended.
asio::awaitable<VoidResult> handshake(Impl& s, TlsSetup setup) {
  if (!s.plain) co_return std::unexpected(closed_error());
  auto ssl = detail::new_client_ssl(setup.context, setup.host, nullptr);
  if (!ssl) {
    s.broken = true;
    co_return std::unexpected(ssl.error());
  }
  // From here on there is no way back to plain FTP: the socket belongs to the TLS stream, and a
  // failed handshake leaves the connection broken. Resetting plain keeps to one stream at a time.
  s.tls.emplace(std::move(*s.plain), *ssl);
  s.plain.reset();
  std::error_code ec;
  co_await s.tls->async_handshake(asio::ssl::stream_base::client, asio::redirect_error(asio::use_awaitable, ec));
  if (ec) {
    s.broken = true;
    co_return std::unexpected(tls_error(detail::handshake_error_text(s.tls->native_handle(), ec)));
  }
  // Stored only on success, for the data connections that retrieve_on opens later.
  s.tls_context = std::move(setup.context);
  s.tls_host = std::move(setup.host);
  co_return VoidResult{};
}

// Endpoints are read before the socket is moved away; if that fails they stay empty and the error
// is ignored. This is the one place where broken turns false.
std::unique_ptr<Impl> impl_over(tcp::socket socket) {
  auto impl = new_impl();
  std::error_code ec;
  impl->peer_ep = socket.remote_endpoint(ec);
  impl->local_ep = socket.local_endpoint(ec);
  impl->plain.emplace(std::move(socket));
  impl->broken = false;
  return impl;
}

// Marks the connection busy for one command; a command whose task vanished leaves it busy.
template <class T>
ClientResult<T> done(Impl& s, ClientResult<T> result) {
  // A coroutine destroyed while suspended never gets here, so busy stays set and usable() stays
  // false. That keeps a new command from reading the abandoned one's reply.
  s.busy = false;
  return result;
}

asio::awaitable<ClientResult<tcp::socket>> open_passive(Impl& s) {
  const auto peer = s.peer_ep.address();
  // PASV can only name an IPv4 address.
  const bool extended =
      s.mode == DataMode::ExtendedPassive || (peer.is_v6() && !peer.to_v6().is_v4_mapped());
  std::uint16_t port = 0;
  // A plain IPv6 peer gets EPSV even in Passive mode; an IPv4-mapped one can still use PASV, since
  // its address is really IPv4.
  if (extended) {
    auto reply = co_await expect(s, "EPSV", 229, 229);
    if (!reply) co_return std::unexpected(reply.error());
    const auto found = parse_epsv_reply(reply->message());
    if (!found) co_return std::unexpected(malformed("the server's EPSV answer names no port: " + reply->text));
    port = *found;
  } else {
    auto reply = co_await expect(s, "PASV", 227, 227);
    if (!reply) co_return std::unexpected(reply.error());
    const auto found = parse_pasv_reply(reply->message());
    if (!found) co_return std::unexpected(malformed("the server's PASV answer names no address: " + reply->text));
    port = found->port();  // the address it names is ignored: it may be a private one behind NAT
  }
  // Only the port comes from the server's answer; the address is that of the control connection's
  // peer.
  const tcp::endpoint target(peer, port);
  DataConnector connector = s.connector ? s.connector : plain_data_connector();
  auto pending = connector(target);
  auto socket = co_await std::move(pending);
  if (!socket) co_return std::unexpected(io_error(socket.error().code, net::display_connect_error(socket.error())));
  co_return std::move(*socket);
}

asio::awaitable<ClientResult<tcp::acceptor>> prepare_active(Impl& s) {
  tcp::acceptor acceptor(co_await asio::this_coro::executor);
  // Port 0 lets the system pick a free port. The address is the local end of the control
  // connection, one the server already talks to.
  const tcp::endpoint listen(s.local_ep.address(), 0);
  std::error_code ec;
  acceptor.open(listen.protocol(), ec);
  if (!ec) acceptor.bind(listen, ec);
  if (!ec) acceptor.listen(4, ec);
  tcp::endpoint where;
  // The chosen port is known only after bind, so the endpoint is read back before the command is
  // built.
  if (!ec) where = acceptor.local_endpoint(ec);
  if (ec) co_return std::unexpected(io_error(ec, "cannot listen for the data connection: " + ec.message()));
  const std::string line = port_command(where);
  // The socket is already listening when the server learns the port, so a server that connects at
  // once is not refused.
  auto reply = co_await expect(s, line, 200, 200);
  if (!reply) co_return std::unexpected(reply.error());
  co_return std::move(acceptor);
}

// The first connection that comes from `expected`; any other is closed on the spot.
asio::awaitable<ClientResult<tcp::socket>> accept_from(tcp::acceptor& acceptor, asio::ip::address expected) {
  // Strangers are turned away and the wait goes on, with no limit of its own; the time limit set
  // by retrieve_on covers all rounds together.
  for (;;) {
    std::error_code ec;
    tcp::socket peer = co_await acceptor.async_accept(asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return std::unexpected(io_error(ec, "the data connection was not accepted: " + ec.message()));
    const auto remote = peer.remote_endpoint(ec);
    // If the peer has already gone, its address cannot be read, and it is dropped like a stranger.
    if (!ec && detail::same_address(remote.address(), expected)) co_return std::move(peer);
    peer.close(ec);
  }
}

// Prepares the data connection, sends RETR and returns the stream once the server has said that
// data is coming. In passive mode the socket connects before RETR; in active mode the server
// connects after it.
asio::awaitable<ClientResult<DataStream>> retrieve_on(Impl& s, std::string_view path) {
  auto settled = co_await settle(s);
  if (!settled) co_return std::unexpected(settled.error());
  std::optional<tcp::socket> data;
  std::optional<tcp::acceptor> acceptor;
  if (s.mode == DataMode::Active) {
    auto listening = co_await prepare_active(s);
    if (!listening) co_return std::unexpected(listening.error());
    acceptor.emplace(std::move(*listening));
  } else {
    auto connected = co_await open_passive(s);
    if (!connected) co_return std::unexpected(connected.error());
    data.emplace(std::move(*connected));
  }
  const std::string line = "RETR " + std::string(path);
  // Sent with write_line and not round_trip, which would skip the 150 and wait for the final
  // reply. That one comes only after the data has been read, so the wait would not end.
  auto sent = co_await write_line(s, line);
  if (!sent) co_return std::unexpected(sent.error());
  auto reply = co_await read_reply(s);
  if (!reply) co_return std::unexpected(reply.error());
  // A 550, for example, ends the attempt here with transfer_open still false, so the next command
  // does not wait for a final reply that will not come. The data socket closes on return.
  if (!reply->preliminary()) co_return std::unexpected(unexpected_reply(*reply));
  // Set before accepting and before the data handshake: if either fails, the server still owes a
  // final reply, and settle reads it ahead of the next command.
  s.transfer_open = true;

  if (acceptor) {
    auto accept = accept_from(*acceptor, s.peer_ep.address());
    auto accepted = co_await detail::within(std::move(accept), s.active_wait);
    if (!accepted)
      co_return std::unexpected(io_error(std::make_error_code(std::errc::timed_out),
                                         "the server did not open the data connection in time"));
    if (!*accepted) co_return std::unexpected(accepted->error());
    data.emplace(std::move(**accepted));
    // One transfer uses one data connection, so listening ends as soon as it is there.
    acceptor->close();
  }

  auto impl = std::make_unique<DataStream::Impl>();
  // Without protection in force, the stream is the bare socket.
  if (!s.protect || !s.tls) {
    impl->plain.emplace(std::move(*data));
    co_return DataStream(std::move(impl));
  }
  // Some FTP servers accept a protected data connection only if it resumes the control
  // connection's TLS session. The get1 call adds a reference that this function must give back; it
  // does so before the error check, so both outcomes release it. The session may be null.
  SSL_SESSION* session = SSL_get1_session(s.tls->native_handle());
  auto ssl = detail::new_client_ssl(s.tls_context, s.tls_host, session);
  if (session != nullptr) SSL_SESSION_free(session);
  if (!ssl) co_return std::unexpected(ssl.error());
  impl->tls.emplace(std::move(*data), *ssl);
  std::error_code ec;
  co_await impl->tls->async_handshake(asio::ssl::stream_base::client, asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return std::unexpected(tls_error(detail::handshake_error_text(impl->tls->native_handle(), ec)));
  s.last_reused = SSL_session_reused(impl->tls->native_handle()) == 1;
  co_return DataStream(std::move(impl));
}

// Takes the lines between the first and the last: "211-Features:\n MDTM\n SIZE\n211 End" gives
// "MDTM" and "SIZE". A one-line answer is first and last at once and gives an empty list.
std::vector<std::string> feature_lines(const Reply& reply) {
  std::vector<std::string> out;
  std::string_view text = reply.text;
  bool first = true;
  while (!text.empty()) {
    const auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    // Emptying the text after the last piece ends the loop and also marks that piece as the last.
    // A line feed at the very end adds no further piece.
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    const bool last = text.empty();
    if (first || last) {  // "211-Features:" and "211 End"
      first = false;
      continue;
    }
    line = ascii::trim(line);
    if (!line.empty()) out.emplace_back(line);
  }
  return out;
}

}  // namespace

FtpConnection::FtpConnection() : impl_(new_impl()) {}
FtpConnection::FtpConnection(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here and not in the header, because unique_ptr needs the complete Impl to destroy it.
FtpConnection::FtpConnection(FtpConnection&&) noexcept = default;
FtpConnection& FtpConnection::operator=(FtpConnection&&) noexcept = default;
FtpConnection::~FtpConnection() = default;

// The Impl belongs to this coroutine until the greeting is read, so a failure on the way destroys
// it and closes the socket.
asio::awaitable<ClientResult<FtpConnection>> FtpConnection::open(tcp::socket socket) {
  auto impl = impl_over(std::move(socket));
  auto greeting = co_await read_greeting(*impl);
  if (!greeting) co_return std::unexpected(greeting.error());
  co_return FtpConnection(std::move(impl));
}

asio::awaitable<ClientResult<FtpConnection>> FtpConnection::open_implicit(tcp::socket socket, TlsSetup tls) {
  auto impl = impl_over(std::move(socket));
  // The server sends its 220 inside TLS, so reading before the handshake would wait for a greeting
  // that does not come.
  auto secured = co_await handshake(*impl, std::move(tls));
  if (!secured) co_return std::unexpected(secured.error());
  auto greeting = co_await read_greeting(*impl);
  if (!greeting) co_return std::unexpected(greeting.error());
  co_return FtpConnection(std::move(impl));
}

asio::awaitable<ClientResult<void>> FtpConnection::upgrade(TlsSetup tls) {
  if (!usable()) co_return std::unexpected(closed_error());
  // Already on TLS: reports success and sends nothing.
  if (impl_->tls) co_return VoidResult{};
  impl_->busy = true;
  auto reply = co_await expect(*impl_, "AUTH TLS", 234, 334);
  // A refusal here leaves the plain connection usable, so the caller decides whether to go on
  // without TLS; a failed handshake below breaks it.
  if (!reply) co_return done<void>(*impl_, std::unexpected(reply.error()));
  auto secured = co_await handshake(*impl_, std::move(tls));
  co_return done(*impl_, std::move(secured));
}

asio::awaitable<ClientResult<void>> FtpConnection::protect_data() {
  if (!usable()) co_return std::unexpected(closed_error());
  impl_->busy = true;
  // The standard asks for PBSZ before PROT. The flag is raised only after both are accepted, so a
  // refusal does not change how data connections are opened.
  auto pbsz = co_await expect(*impl_, "PBSZ 0", 200, 200);
  if (!pbsz) co_return done<void>(*impl_, std::unexpected(pbsz.error()));
  auto prot = co_await expect(*impl_, "PROT P", 200, 200);
  if (!prot) co_return done<void>(*impl_, std::unexpected(prot.error()));
  impl_->protect = true;
  co_return done(*impl_, VoidResult{});
}

asio::awaitable<ClientResult<void>> FtpConnection::login(std::string user, std::string password) {
  if (!usable()) co_return std::unexpected(closed_error());
  impl_->busy = true;
  const std::string user_line = "USER " + user;
  auto reply = co_await round_trip(*impl_, user_line);
  if (!reply) co_return done<void>(*impl_, std::unexpected(reply.error()));
  // A server that wants no password answers USER with 230, and PASS is skipped. Any other code,
  // such as 332 for an account, falls to the check below and becomes a Reply error.
  if (reply->code == 331) {
    const std::string pass_line = "PASS " + password;
    reply = co_await round_trip(*impl_, pass_line);
    if (!reply) co_return done<void>(*impl_, std::unexpected(reply.error()));
  }
  if (reply->code != 230 && reply->code != 202) co_return done<void>(*impl_, std::unexpected(unexpected_reply(*reply)));
  co_return done(*impl_, VoidResult{});
}

// In ASCII mode a server may convert line ends, so byte counts and restart offsets would no longer
// fit the file.
asio::awaitable<ClientResult<void>> FtpConnection::set_binary() {
  if (!usable()) co_return std::unexpected(closed_error());
  impl_->busy = true;
  auto reply = co_await expect(*impl_, "TYPE I", 200, 200);
  if (!reply) co_return done<void>(*impl_, std::unexpected(reply.error()));
  co_return done(*impl_, VoidResult{});
}

asio::awaitable<ClientResult<std::vector<std::string>>> FtpConnection::features() {
  using R = std::vector<std::string>;
  if (!usable()) co_return std::unexpected(closed_error());
  impl_->busy = true;
  auto reply = co_await expect(*impl_, "FEAT", 211, 211);
  if (!reply) co_return done<R>(*impl_, std::unexpected(reply.error()));
  co_return done<R>(*impl_, feature_lines(*reply));
}

asio::awaitable<ClientResult<std::uint64_t>> FtpConnection::size(std::string path) {
  if (!usable()) co_return std::unexpected(closed_error());
  impl_->busy = true;
  const std::string line = "SIZE " + path;
  auto reply = co_await expect(*impl_, line, 213, 213);
  if (!reply) co_return done<std::uint64_t>(*impl_, std::unexpected(reply.error()));
  const auto text = ascii::trim(reply->message());
  std::uint64_t value = 0;
  // The whole text must be one number: "1048576" passes, "12 bytes" stops at the blank and fails,
  // and a value above 64 bits sets ec. Each failure hands back the server's reply as the error.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size())
    co_return done<std::uint64_t>(*impl_, std::unexpected(unexpected_reply(*reply)));
  co_return done<std::uint64_t>(*impl_, value);
}

asio::awaitable<ClientResult<std::string>> FtpConnection::modification_time(std::string path) {
  if (!usable()) co_return std::unexpected(closed_error());
  impl_->busy = true;
  const std::string line = "MDTM " + path;
  auto reply = co_await expect(*impl_, line, 213, 213);
  if (!reply) co_return done<std::string>(*impl_, std::unexpected(reply.error()));
  // The time is returned as text, unchecked; reading it is the caller's part.
  co_return done<std::string>(*impl_, std::string(ascii::trim(reply->message())));
}

// The server keeps the offset for the RETR that follows, so this goes before retrieve. Its 350 is
// not a preliminary reply, so round_trip returns it and nothing stays owed.
asio::awaitable<ClientResult<void>> FtpConnection::restart_at(std::uint64_t offset) {
  if (!usable()) co_return std::unexpected(closed_error());
  impl_->busy = true;
  const std::string line = "REST " + std::to_string(offset);
  auto reply = co_await expect(*impl_, line, 350, 350);
  if (!reply) co_return done<void>(*impl_, std::unexpected(reply.error()));
  co_return done(*impl_, VoidResult{});
}

asio::awaitable<ClientResult<DataStream>> FtpConnection::retrieve(std::string path) {
  if (!usable()) co_return std::unexpected(closed_error());
  impl_->busy = true;
  // Busy covers only the opening. While the caller reads the stream, the connection counts as
  // usable and transfer_open marks the reply still to come.
  auto stream = co_await retrieve_on(*impl_, path);
  co_return done(*impl_, std::move(stream));
}

// Meant for after the stream has been read to its end, since the server sends the final reply when
// it is done with the data.
asio::awaitable<ClientResult<Reply>> FtpConnection::finish_transfer() {
  if (!usable()) co_return std::unexpected(closed_error());
  // Without an open transfer no reply is due, and the read below would wait for nothing.
  if (!impl_->transfer_open)
    co_return std::unexpected(io_error(std::make_error_code(std::errc::invalid_argument), "no transfer is open"));
  impl_->busy = true;
  for (;;) {
    auto reply = co_await read_reply(*impl_);
    if (!reply) co_return done(*impl_, std::move(reply));
    if (reply->preliminary()) continue;
    // Cleared before the code is judged: a 451 also settles the transfer, and the next command can
    // go out at once.
    impl_->transfer_open = false;
    if (!reply->completed()) co_return done<Reply>(*impl_, std::unexpected(unexpected_reply(*reply)));
    co_return done(*impl_, std::move(reply));
  }
}

asio::awaitable<ClientResult<Reply>> FtpConnection::command(std::string line) {
  if (!usable()) co_return std::unexpected(closed_error());
  impl_->busy = true;
  // The code is not judged, so a 5xx comes back as a value. Like other commands, it first settles
  // a transfer left open.
  auto reply = co_await round_trip(*impl_, line);
  co_return done(*impl_, std::move(reply));
}

asio::awaitable<void> FtpConnection::quit() {
  // A busy or broken connection skips QUIT and is just closed. The answer to QUIT, or a failure to
  // get one, is ignored.
  if (usable()) {
    impl_->busy = true;
    (void)co_await round_trip(*impl_, "QUIT");
    impl_->busy = false;
  }
  close();
}

// Takes effect at the next retrieve. This and the next two methods use impl_ unchecked, so they
// must not be called on a moved-from object.
void FtpConnection::set_data_mode(DataMode mode, std::chrono::milliseconds active_wait) {
  impl_->mode = mode;
  impl_->active_wait = active_wait;
}

DataMode FtpConnection::data_mode() const { return impl_->mode; }

void FtpConnection::set_data_connector(DataConnector connector) {
  impl_->connector = connector ? std::move(connector) : plain_data_connector();
}

// Looks only at local state: is_open says that this side has not closed the socket. A server that
// hung up while the connection was idle shows only at the next read or write.
bool FtpConnection::usable() const {
  if (!impl_ || impl_->broken || impl_->busy) return false;
  if (impl_->tls) return impl_->tls->lowest_layer().is_open();
  return impl_->plain && impl_->plain->is_open();
}

bool FtpConnection::secure() const { return impl_ && impl_->tls.has_value(); }
bool FtpConnection::data_protected() const { return impl_ && impl_->protect; }
bool FtpConnection::transfer_open() const { return impl_ && impl_->transfer_open; }
tcp::endpoint FtpConnection::peer() const { return impl_ ? impl_->peer_ep : tcp::endpoint{}; }
tcp::endpoint FtpConnection::local() const { return impl_ ? impl_->local_ep : tcp::endpoint{}; }
bool FtpConnection::last_data_session_reused() const { return impl_ && impl_->last_reused; }

// Returns a reference, so a moved-from object needs a static empty list to refer to; greeting()
// does the same.
const std::vector<std::string>& FtpConnection::transcript() const {
  static const std::vector<std::string> kNone;
  return impl_ ? impl_->transcript : kNone;
}

const Reply& FtpConnection::greeting() const {
  static const Reply kNone;
  return impl_ ? impl_->greeting : kNone;
}

std::uint64_t FtpConnection::serial() const { return impl_ ? impl_->serial : 0; }

// May be called repeatedly. The socket is closed under the TLS stream without a closing message,
// and transcript, greeting and endpoints stay readable afterwards.
void FtpConnection::close() {
  if (!impl_) return;
  std::error_code ignored;
  if (impl_->tls) impl_->tls->lowest_layer().close(ignored);
  if (impl_->plain) impl_->plain->close(ignored);
  impl_->broken = true;
}

}  // namespace ftp
