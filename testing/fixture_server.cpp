/*
 * Runs an HTTP/1.x server on a loopback port, over TLS if asked, that answers each path as a test
 * has set it up and records what it was asked. One thread drives an io_context on which every
 * connection is a coroutine: it reads a request, lets choose() record it and pick an answer, then
 * writes that answer. Calls from the test's thread reach the routes, records and hold state under
 * one mutex, while plain counters are atomic. An answer can be cut short, slowed down, or held at
 * an offset until release_hold() or a time limit.
 */
#include "testing/fixture_server.h"
#include "core/ascii.h"

#include <algorithm>
#include <asio.hpp>
#include <asio/ssl.hpp>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "testing/pattern.h"
#include "testing/self_signed_cert.h"
#include "testing/temp_folder.h"

namespace fixture {
namespace {

using asio::awaitable;
using asio::use_awaitable;
using tcp = asio::ip::tcp;
using TlsStream = asio::ssl::stream<tcp::socket>;

constexpr std::size_t kPiece = 64 * 1024;      // body write size: keeps back-pressure visible
constexpr std::size_t kMaxLine = 1024 * 1024;  // request head / chunk line limit

tcp::socket& lowest(tcp::socket& s) { return s; }
tcp::socket& lowest(TlsStream& s) { return s.next_layer(); }

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char above 127 can have.
bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Plain substring search, not a match of comma-separated tokens; an empty needle is found in
// anything.
bool icontains(std::string_view hay, std::string_view needle) {
  if (needle.size() > hay.size()) return false;
  for (std::size_t i = 0; i + needle.size() <= hay.size(); ++i)
    if (iequals(hay.substr(i, needle.size()), needle)) return true;
  return false;
}

// Takes the whole string or nothing: an empty string, a sign, a trailing character or a value past
// 64 bits gives nullopt. Callers trim blanks first, since from_chars does not skip them.
std::optional<std::uint64_t> parse_number(std::string_view s, int base = 10) {
  std::uint64_t v = 0;
  if (s.empty()) return std::nullopt;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

const char* reason(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 407: return "Proxy Authentication Required";
    case 410: return "Gone";
    case 416: return "Range Not Satisfiable";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    // A status outside the list still gets a well-formed status line, so a test may answer with
    // any number.
    default: return "Status";
  }
}

bool has_header(const HeaderList& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(), [&](const auto& h) { return iequals(h.first, name); });
}

std::string status_line(int status) {
  return "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\n";
}

void add_header(std::string& head, std::string_view name, std::string_view value) {
  head.append(name).append(": ").append(value).append("\r\n");
}

// Single "bytes=" ranges only; anything else is ignored like a server without multipart support.
struct RangeAsk {
  // kNone means the header is to be ignored and the full body sent with 200; kUnsatisfiable leads
  // to a 416.
  enum Kind { kNone, kSatisfiable, kUnsatisfiable } kind = kNone;
  std::uint64_t begin = 0, end = 0;  // [begin, end)
};

// Turns a Range value into a half-open span cut to the size. With size 100, "bytes=10-19" gives
// [10, 20), "bytes=90-500" gives [90, 100) and "bytes=100-" is unsatisfiable. A malformed value
// counts as no range at all, not as an error.
RangeAsk parse_range(std::string_view value, std::uint64_t size) {
  value = ascii::trim(value);
  constexpr std::string_view kUnit = "bytes=";
  if (value.size() < kUnit.size() || !iequals(value.substr(0, kUnit.size()), kUnit)) return {};
  value = ascii::trim(value.substr(kUnit.size()));
  if (value.find(',') != std::string_view::npos) return {};
  const auto dash = value.find('-');
  if (dash == std::string_view::npos) return {};
  const auto first = ascii::trim(value.substr(0, dash)), last = ascii::trim(value.substr(dash + 1));
  if (first.empty()) {  // suffix: the last n bytes
    const auto n = parse_number(last);
    if (!n) return {};
    if (*n == 0 || size == 0) return {RangeAsk::kUnsatisfiable};
    // A suffix longer than the body means all of it: "bytes=-500" of 200 bytes gives 200 -
    // min(500, 200) = 0, so [0, 200).
    return {RangeAsk::kSatisfiable, size - std::min(*n, size), size};
  }
  const auto begin = parse_number(first);
  if (!begin) return {};
  std::optional<std::uint64_t> last_pos;
  if (!last.empty()) {
    last_pos = parse_number(last);
    // A reversed range such as "bytes=5-2" is malformed and therefore ignored; only a start past
    // the end is unsatisfiable.
    if (!last_pos || *last_pos < *begin) return {};
  }
  // This must come before the next line: an empty resource always returns here, so size - 1 below
  // cannot wrap around.
  if (*begin >= size) return {RangeAsk::kUnsatisfiable};
  return {RangeAsk::kSatisfiable, *begin, std::min(last_pos.value_or(size - 1), size - 1) + 1};
}

// If-Range: a strong entity tag must equal the ETag, a date must equal Last-Modified.
bool if_range_holds(const RecordedRequest& req, const Resource& r) {
  const auto v = req.header("If-Range");
  // Without the header there is no condition, and the range is honoured.
  if (!v) return true;
  if (v->starts_with("W/")) return false;
  if (v->starts_with("\"")) return r.etag && *r.etag == *v;
  // Dates are compared as text, so the client has to send back exactly the Last-Modified string it
  // was given.
  return r.last_modified && *r.last_modified == *v;
}

// Route key of a request target: absolute form loses its scheme and authority.
std::string_view route_key(std::string_view target) {
  for (std::string_view scheme : {"http://", "https://"}) {
    if (target.size() >= scheme.size() && iequals(target.substr(0, scheme.size()), scheme)) {
      const auto slash = target.find('/', scheme.size());
      return slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
    }
  }
  return target;
}

struct Head {
  RecordedRequest req;
  std::string version;
};

// Expects the text up to and including the empty line, so the first search for a line end always
// succeeds. Returns nullopt for a request line without two separate spaces, a version other than
// HTTP/1.x, or a header line without a name and colon; the caller answers that with 400.
std::optional<Head> parse_head(std::string_view text) {
  Head h;
  auto eol = text.find("\r\n");
  const auto line = text.substr(0, eol);
  // The first and the last space delimit the target, so blanks inside it survive: "GET /a b
  // HTTP/1.1" has the target "/a b".
  const auto sp1 = line.find(' '), sp2 = line.rfind(' ');
  if (sp1 == std::string_view::npos || sp2 == sp1) return std::nullopt;
  h.req.method = line.substr(0, sp1);
  h.req.target = ascii::trim(line.substr(sp1 + 1, sp2 - sp1 - 1));
  h.version = line.substr(sp2 + 1);
  if (h.req.method.empty() || h.req.target.empty() || !h.version.starts_with("HTTP/1.")) return std::nullopt;
  text.remove_prefix(eol + 2);
  while (!text.empty()) {
    eol = text.find("\r\n");
    const auto field = text.substr(0, eol);
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 2);
    if (field.empty()) break;
    const auto colon = field.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    h.req.headers.emplace_back(std::string(field.substr(0, colon)), std::string(ascii::trim(field.substr(colon + 1))));
  }
  return h;
}

}  // namespace

// When a header is repeated, the first one wins; the later ones can still be found in `headers`.
std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (iequals(k, name)) return v;
  return std::nullopt;
}

// Member order matters here: members are destroyed from last to first, so the io_context goes
// before the TLS context its streams refer to, and the key folder goes last.
struct FixtureServer::Impl {
  explicit Impl(Options o);
  ~Impl();

  // What one path answers with. The three sources may be set together; choose() tries the queued
  // replies first, then the raw handler, then the resource.
  struct Route {
    std::optional<Resource> resource;
    std::deque<Reply> replies;
    RawHandler raw;
    // Set by the first answer from the resource and kept when serve() replaces that resource.
    bool resource_answered = false;
  };
  // A copy of what was chosen, so that the answer can be written without the mutex while a test
  // changes the routes.
  struct Action {
    enum Kind { kNotFound, kReply, kRaw, kResource } kind = kNotFound;
    Reply reply;
    RawHandler raw;
    Resource resource;
    bool first = false;  // the path's first answer from its Resource
  };

  Action choose(const RecordedRequest& req);
  awaitable<void> accept_loop();
  awaitable<void> connection(tcp::socket socket);
  template <class Stream>
  awaitable<void> serve_requests(Stream& s);
  template <class Stream>
  awaitable<void> read_chunked_body(Stream& s, std::string& buf, std::string& body);
  template <class Stream>
  awaitable<bool> answer_reply(Stream& s, const RecordedRequest& req, const Reply& r, bool keep);
  template <class Stream>
  awaitable<bool> answer_resource(Stream& s, const RecordedRequest& req, const Resource& r, bool first, bool keep);
  awaitable<void> hold();

  Options options;
  std::optional<TempFolder> temp_dir;  // the TLS key and certificate; removed after all the rest
  CertFiles cert;
  std::optional<asio::ssl::context> ssl;  // outlives io: streams in pending coroutines use it
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::uint16_t port = 0;

  // Guards the routes, the recorded requests and the hold flags with held_since. It must not be
  // kept across a co_await: the other coroutines run on the same thread and would block on it for
  // good.
  mutable std::mutex mu;
  std::map<std::string, Route, std::less<>> routes;
  std::vector<RecordedRequest> requests;
  std::atomic<std::size_t> connections{0};
  std::atomic<std::uint64_t> body_bytes{0};
  // hold_at: taken by one answer only; the timer lives on the server thread.
  bool hold_taken = false;
  bool holding = false;
  bool hold_released = false;
  std::optional<std::chrono::steady_clock::time_point> held_since;
  std::optional<asio::steady_timer> hold_timer;

  std::thread thread;
};

FixtureServer::Impl::Impl(Options o) : options(o) {
  // A throw below leaves the members made so far to their destructors; the key folder goes with them.
  if (options.tls) {
    temp_dir.emplace("zd-fixture", kPrivateFolder);
    cert = make_self_signed_cert(temp_dir->path());
    ssl.emplace(asio::ssl::context::tls_server);
    ssl->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                     asio::ssl::context::no_sslv3);
    ssl->use_certificate_chain_file(cert.cert.string());
    ssl->use_private_key_file(cert.key.string(), asio::ssl::context::pem);
  }
  // Port 0 lets the system pick a free one, so servers in tests running side by side do not
  // collide; the number is read back after the bind.
  const tcp::endpoint ep(asio::ip::make_address_v4("127.0.0.1"), 0);
  acceptor.open(ep.protocol());
  acceptor.bind(ep);
  acceptor.listen();
  port = acceptor.local_endpoint().port();
  // The accept loop is queued before the thread starts, because io.run() returns at once when it
  // has no work. The socket already listens by then, so a client may connect as soon as the
  // constructor returns.
  asio::co_spawn(io, accept_loop(), asio::detached);
  thread = std::thread([this] { io.run(); });
}

FixtureServer::Impl::~Impl() {
  // Pending coroutines (and the sockets they own) are destroyed with the io_context.
  io.stop();
  // The join comes before anything is torn down: after it no handler can touch the members any
  // more.
  if (thread.joinable()) thread.join();
  acceptor.close();
}

// Records the request and picks its answer in one locked step, so a request is visible in
// requests() before its answer is sent.
FixtureServer::Impl::Action FixtureServer::Impl::choose(const RecordedRequest& req) {
  std::lock_guard lock(mu);
  requests.push_back(req);
  requests.back().received = std::chrono::steady_clock::now();
  const std::string_view key = route_key(req.target);
  auto it = routes.find(key);
  // The exact target, query included, has precedence; a route without a query then serves every
  // query on that path. "/a?x=1" looks for "/a?x=1" first, then for "/a".
  if (it == routes.end()) it = routes.find(key.substr(0, key.find('?')));
  Action a;
  if (it == routes.end()) return a;
  Route& route = it->second;
  while (!route.replies.empty() && route.replies.front().times == 0) route.replies.pop_front();
  const bool ranged = req.header("Range").has_value();
  // Takes the first reply in the queue that fits. A request without a Range passes over
  // ranged_only entries and may use up one behind them; that spent entry stays in the queue with
  // times 0, hence the test for it here as well as in the clean-up of the front.
  const auto due = std::find_if(route.replies.begin(), route.replies.end(),
                                [&](const Reply& r) { return r.times != 0 && (ranged || !r.ranged_only); });
  if (due != route.replies.end()) {
    a.kind = Action::kReply;
    a.reply = *due;
    // A negative count is never lowered, so such a reply keeps answering and the entries behind it
    // wait in vain for any request it fits.
    if (due->times > 0) --due->times;
  } else if (route.raw) {
    a.kind = Action::kRaw;
    a.raw = route.raw;
  } else if (route.resource) {
    a.kind = Action::kResource;
    a.resource = *route.resource;
    a.first = !route.resource_answered;
    route.resource_answered = true;
  }
  return a;
}

awaitable<void> FixtureServer::Impl::accept_loop() {
  for (;;) {
    tcp::socket socket = co_await acceptor.async_accept(use_awaitable);
    ++connections;
    asio::error_code ignored;
    // Without this, small writes such as trickled pieces could be gathered by the system and reach
    // the client together.
    socket.set_option(tcp::no_delay(true), ignored);
    // Each connection runs on its own, so one that is held or trickling does not keep others from
    // being accepted and served.
    asio::co_spawn(io, connection(std::move(socket)), asio::detached);
  }
}

awaitable<void> FixtureServer::Impl::connection(tcp::socket socket) {
  try {
    if (ssl) {
      // The stream takes over the socket and lives in this frame, so it outlasts serve_requests(),
      // which only refers to it.
      TlsStream stream(std::move(socket), *ssl);
      co_await stream.async_handshake(asio::ssl::stream_base::server, use_awaitable);
      co_await serve_requests(stream);
    } else {
      co_await serve_requests(socket);
    }
  } catch (const std::exception&) {
    // The peer went away or broke the protocol; the socket closes with the frame.
  }
}

// Serves requests one after another until one of them ends the connection. Read errors, including
// a peer that closes between two requests, leave as exceptions and are caught in connection().
template <class Stream>
awaitable<void> FixtureServer::Impl::serve_requests(Stream& s) {
  std::string buf;  // may hold the start of pipelined requests
  for (;;) {
    // The read may take in more than the head: `n` counts only up to the end of the empty line,
    // and what follows in `buf` is body or the next request. A head that outgrows kMaxLine fails
    // the read.
    const std::size_t n =
        co_await asio::async_read_until(s, asio::dynamic_buffer(buf, kMaxLine), "\r\n\r\n", use_awaitable);
    auto head = parse_head(std::string_view(buf).substr(0, n));
    buf.erase(0, n);
    if (!head) {
      const std::string bad = status_line(400) + "Content-Length: 0\r\nConnection: close\r\n\r\n";
      co_await asio::async_write(s, asio::buffer(bad), use_awaitable);
      break;
    }
    RecordedRequest& req = head->req;

    const auto te = req.header("Transfer-Encoding");
    const auto cl = req.header("Content-Length");
    const bool chunked_body = te && icontains(*te, "chunked");
    std::optional<std::uint64_t> length;
    // Chunked coding overrides a Content-Length, which is then not even parsed.
    if (cl && !chunked_body) {
      length = parse_number(ascii::trim(*cl));
      if (!length) {
        const std::string bad = status_line(400) + "Content-Length: 0\r\nConnection: close\r\n\r\n";
        co_await asio::async_write(s, asio::buffer(bad), use_awaitable);
        break;
      }
    }
    if ((chunked_body || length.value_or(0) > 0)) {
      // A client that sent this header may be waiting for the interim answer before it sends its
      // body, so it has to go out before the body is read.
      if (const auto expect = req.header("Expect"); expect && icontains(*expect, "100-continue")) {
        const std::string cont = status_line(100) + "\r\n";
        co_await asio::async_write(s, asio::buffer(cont), use_awaitable);
      }
    }
    if (chunked_body) {
      co_await read_chunked_body(s, buf, req.body);
    } else if (length && *length > 0) {
      // Only the missing part is read: with a length of 10 and 4 bytes already in `buf`, at least
      // 6 more. Any surplus stays in `buf` for the next request.
      if (buf.size() < *length)
        co_await asio::async_read(s, asio::dynamic_buffer(buf), asio::transfer_at_least(*length - buf.size()),
                                  use_awaitable);
      req.body = buf.substr(0, *length);
      buf.erase(0, *length);
    }

    // HTTP/1.1 stays open by default and HTTP/1.0 does not; the Connection header can reverse
    // either, and "close" wins if both words are there.
    bool keep = head->version == "HTTP/1.1";
    if (const auto c = req.header("Connection")) {
      if (icontains(*c, "close")) keep = false;
      else if (icontains(*c, "keep-alive")) keep = true;
    }

    // The body has to be complete by now, since choose() stores a copy of the request.
    Action action = choose(req);
    switch (action.kind) {
      case Action::kNotFound: {
        Reply nf{404, {{"Content-Type", "text/plain"}}, "not found\n"};
        keep = co_await answer_reply(s, req, nf, keep);
        break;
      }
      case Action::kReply:
        keep = co_await answer_reply(s, req, action.reply, keep);
        break;
      case Action::kRaw: {
        // The handler runs on the server thread without the mutex; while it works, no other
        // connection moves.
        const std::string bytes = action.raw(req);
        co_await asio::async_write(s, asio::buffer(bytes), use_awaitable);
        // The handler's bytes go out as they are, with no check of where the answer ends, so
        // closing the connection marks the end. They are not counted in body_bytes.
        keep = false;
        break;
      }
      case Action::kResource:
        keep = co_await answer_resource(s, req, action.resource, action.first, keep);
        break;
    }
    if (!keep) break;
  }
  asio::error_code ignored;
  // Ends the connection at the TCP socket for both kinds of stream; for TLS no closing message is
  // exchanged first.
  lowest(s).shutdown(tcp::socket::shutdown_both, ignored);
  lowest(s).close(ignored);
}

// Appends the decoded chunks to `body` and leaves whatever follows the trailers in `buf`. Trailer
// lines are read and discarded.
template <class Stream>
awaitable<void> FixtureServer::Impl::read_chunked_body(Stream& s, std::string& buf, std::string& body) {
  for (;;) {
    std::size_t n = co_await asio::async_read_until(s, asio::dynamic_buffer(buf, kMaxLine), "\r\n", use_awaitable);
    std::string_view line = std::string_view(buf).substr(0, n - 2);
    // Drops a chunk extension before the hex number is parsed: "1a;x=y" is 26 bytes. `line` is a
    // view into `buf`, so it must be used before the erase below.
    line = ascii::trim(line.substr(0, line.find(';')));
    const auto size = parse_number(line, 16);
    if (!size) throw std::runtime_error("bad chunk size");
    buf.erase(0, n);
    if (*size == 0) {  // trailers up to the empty line
      for (;;) {
        n = co_await asio::async_read_until(s, asio::dynamic_buffer(buf, kMaxLine), "\r\n", use_awaitable);
        buf.erase(0, n);
        // Two bytes are a bare line end, the empty line that closes the trailers.
        if (n == 2) co_return;
      }
    }
    // The 2 is the line end after the data; it has to arrive and be removed too, or the next size
    // line would be read as empty.
    if (buf.size() < *size + 2)
      co_await asio::async_read(s, asio::dynamic_buffer(buf), asio::transfer_at_least(*size + 2 - buf.size()),
                                use_awaitable);
    body.append(buf, 0, *size);
    buf.erase(0, *size + 2);
  }
}

// Writes a canned reply in one go and returns whether the connection may go on.
template <class Stream>
awaitable<bool> FixtureServer::Impl::answer_reply(Stream& s, const RecordedRequest& req, const Reply& r,
                                                  bool keep) {
  // These statuses carry no body by the protocol, so none is sent and no Content-Length is added,
  // even if the reply has a body.
  const bool bodiless = r.status < 200 || r.status == 204 || r.status == 304;
  std::string out = status_line(r.status);
  for (const auto& [k, v] : r.headers) add_header(out, k, v);
  // A reply that brings its own framing header keeps it, so a test can announce a length that
  // differs from the body.
  if (!bodiless && !has_header(r.headers, "Content-Length") && !has_header(r.headers, "Transfer-Encoding"))
    add_header(out, "Content-Length", std::to_string(r.body.size()));
  for (const auto& [k, v] : r.headers)
    if (iequals(k, "Connection") && icontains(v, "close")) keep = false;
  if (!keep && !has_header(r.headers, "Connection")) add_header(out, "Connection", "close");
  out += "\r\n";
  // HEAD gets the same headers as GET would, Content-Length included, but not the body.
  const bool with_body = !bodiless && req.method != "HEAD";
  if (with_body) out += r.body;
  co_await asio::async_write(s, asio::buffer(out), use_awaitable);
  if (with_body) body_bytes += r.body.size();
  co_return keep;
}

// Suspends the calling answer until release_hold() or the time limit, while other connections go
// on.
awaitable<void> FixtureServer::Impl::hold() {
  {
    std::lock_guard lock(mu);
    holding = true;
    held_since = std::chrono::steady_clock::now();
    // A release that came before the hold is remembered: the answer does not wait, yet held_since
    // still tells that the offset was reached.
    if (hold_released) {
      holding = false;
      co_return;
    }
    // The limit lets the answer go on by itself if a test never releases it.
    hold_timer.emplace(io, std::chrono::seconds(30));
  }
  asio::error_code ignored;
  // Cancelling the timer completes the wait with an error; it is redirected because it would
  // otherwise throw and end the connection. No release can slip in between the unlock and this
  // wait, as its handler runs on this same thread.
  co_await hold_timer->async_wait(asio::redirect_error(use_awaitable, ignored));
  std::lock_guard lock(mu);
  holding = false;
}

// Writes the head, then the body piece by piece, and returns whether the connection may go on.
// `begin` and `end` are offsets in the resource, `done` counts the body bytes of this answer.
template <class Stream>
awaitable<bool> FixtureServer::Impl::answer_resource(Stream& s, const RecordedRequest& req, const Resource& r,
                                                     bool first, bool keep) {
  if (first && r.first_head_delay.count() > 0) {
    asio::steady_timer delay(io, r.first_head_delay);
    co_await delay.async_wait(use_awaitable);
  }
  const std::uint64_t size = r.body ? r.body->size() : r.size;
  int status = 200;
  std::uint64_t begin = 0, end = size;
  if (r.ranges) {
    // If the If-Range condition fails, the range is dropped and the full body goes out with 200,
    // so the client does not join parts of two versions.
    if (const auto range = req.header("Range"); range && (r.ignore_if_range || if_range_holds(req, r))) {
      const RangeAsk ask = parse_range(*range, size);
      if (ask.kind == RangeAsk::kUnsatisfiable) {
        std::string out = status_line(416);
        add_header(out, "Content-Range", "bytes */" + std::to_string(size));
        add_header(out, "Accept-Ranges", "bytes");
        add_header(out, "Content-Length", "0");
        if (!keep) add_header(out, "Connection", "close");
        out += "\r\n";
        co_await asio::async_write(s, asio::buffer(out), use_awaitable);
        co_return keep;
      }
      if (ask.kind == RangeAsk::kSatisfiable) {
        status = 206;
        begin = ask.begin;
        end = ask.end;
      }
    }
  }
  const std::uint64_t length = end - begin;
  // After a cut or a made-up length the client cannot tell where the next answer would start, so
  // the connection ends. Only !keep is announced in a Connection header below; the other two come
  // as a surprise to the client.
  const bool closes = !keep || r.drop_after || r.declared_length;

  std::string out = status_line(status);
  add_header(out, "Content-Type", r.content_type);
  if (r.ranges) add_header(out, "Accept-Ranges", "bytes");
  if (status == 206)
    add_header(out, "Content-Range",
               "bytes " + std::to_string(begin) + "-" + std::to_string(end - 1) + "/" + std::to_string(size));
  if (r.etag) add_header(out, "ETag", *r.etag);
  if (r.last_modified) add_header(out, "Last-Modified", *r.last_modified);
  if (r.chunked)
    add_header(out, "Transfer-Encoding", "chunked");
  else
    add_header(out, "Content-Length", std::to_string(r.declared_length.value_or(length)));
  for (const auto& [k, v] : r.headers) add_header(out, k, v);
  if (!keep) add_header(out, "Connection", "close");
  out += "\r\n";
  co_await asio::async_write(s, asio::buffer(out), use_awaitable);
  if (req.method == "HEAD") co_return !closes;

  // drop_after counts bytes of this answer, whereas hold_at is an offset in the resource: for a
  // range starting at 1000, a hold at 1500 stops after 500 bytes.
  const std::uint64_t to_send = std::min(length, r.drop_after.value_or(length));
  const std::size_t piece = r.trickle_bytes > 0 ? r.trickle_bytes : kPiece;
  std::string chunk;
  std::optional<asio::steady_timer> timer;
  for (std::uint64_t done = 0; done < to_send;) {
    if (r.hold_at && *r.hold_at == begin + done) {
      bool take = false;
      {
        std::lock_guard lock(mu);
        // Test and set happen under one lock, and nothing sets the flag back: a server holds one
        // answer in its life, and later ones pass the same offset without waiting.
        take = !hold_taken;
        hold_taken = true;
      }
      if (take) co_await hold();
    }
    // The pause lies between pieces, so the first one leaves at once.
    if (done > 0 && r.trickle_bytes > 0 && r.trickle_interval.count() > 0) {
      if (!timer) timer.emplace(io);
      timer->expires_after(r.trickle_interval);
      co_await timer->async_wait(use_awaitable);
    }
    auto n = static_cast<std::size_t>(std::min<std::uint64_t>(piece, to_send - done));
    // A piece ends at the hold offset, so the answer stops right before it.
    if (r.hold_at && *r.hold_at > begin + done && *r.hold_at < begin + done + n) {
      // With 64 KiB pieces and a hold at 100000, the first piece is 65536 bytes and the second is
      // cut to 34464, so the next round starts exactly at the hold offset and the test at the
      // loop's top matches.
      n = static_cast<std::size_t>(*r.hold_at - (begin + done));
    }
    chunk.clear();
    if (r.chunked) {
      char hex[32];
      // Chunk sizes are hexadecimal: a piece of 65536 bytes is announced as "10000".
      const auto res = std::to_chars(hex, hex + sizeof hex, n, 16);
      chunk.append(hex, res.ptr).append("\r\n");
    }
    const std::size_t at = chunk.size();
    if (r.body) {
      chunk.append(*r.body, static_cast<std::size_t>(begin + done), n);
    } else {
      chunk.resize(at + n);
      // The pattern is asked for by offset in the resource, not in the answer, so a range lines up
      // with the same place in a full body.
      fill_pattern(begin + done, std::span<char>(chunk.data() + at, n));
    }
    if (r.chunked) chunk.append("\r\n");
    // Waiting for each write keeps at most one piece in memory and slows the loop down to the
    // client's pace. The count below covers bytes handed to the connection, not bytes the client
    // has read.
    co_await asio::async_write(s, asio::buffer(chunk), use_awaitable);
    body_bytes += n;
    done += n;
  }
  if (r.drop_after) co_return false;  // chunked: the last chunk never comes
  if (r.chunked) co_await asio::async_write(s, asio::buffer(std::string_view("0\r\n\r\n")), use_awaitable);
  co_return !closes;
}

FixtureServer::FixtureServer() : FixtureServer(Options{}) {}
FixtureServer::FixtureServer(Options options) : impl_(std::make_unique<Impl>(options)) {}
FixtureServer::~FixtureServer() = default;

std::uint16_t FixtureServer::port() const { return impl_->port; }

// Accepts the path with or without its leading slash.
std::string FixtureServer::url(std::string_view path) const {
  std::string u = impl_->options.tls ? "https" : "http";
  u += "://127.0.0.1:" + std::to_string(impl_->port);
  if (!path.starts_with('/')) u += '/';
  u += path;
  return u;
}

// The certificate is self-signed, so a client can take it as its own authority. The file is made
// only with TLS on and lies in the server's temporary folder.
std::filesystem::path FixtureServer::ca_file() const { return impl_->cert.cert; }

// Replaces an earlier resource of the path but leaves its queued replies and raw handler, which
// still go first.
void FixtureServer::serve(std::string path, Resource resource) {
  std::lock_guard lock(impl_->mu);
  impl_->routes[std::move(path)].resource = std::move(resource);
}

// Replies queue up in the order they are added; once their counts are used up, the path falls back
// to its raw handler or resource.
void FixtureServer::reply(std::string path, Reply reply) {
  std::lock_guard lock(impl_->mu);
  impl_->routes[std::move(path)].replies.push_back(std::move(reply));
}

void FixtureServer::redirect(std::string path, int status, std::string location) {
  reply(std::move(path), Reply{status, {{"Location", std::move(location)}}, {}});
}

void FixtureServer::refuse(std::string path, int status, std::optional<std::string> retry_after, int times) {
  Reply r{status, {{"Content-Type", "text/plain"}}, std::string(reason(status)) + "\n", times};
  if (retry_after) r.headers.emplace_back("Retry-After", std::move(*retry_after));
  reply(std::move(path), std::move(r));
}

// Affects only requests with a Range header; others on the same path get the next source that
// fits.
void FixtureServer::refuse_ranged(std::string path, int status, int times) {
  Reply r{status, {{"Content-Type", "text/plain"}}, std::string(reason(status)) + "\n", times};
  r.ranged_only = true;
  reply(std::move(path), std::move(r));
}

void FixtureServer::raw(std::string path, RawHandler handler) {
  std::lock_guard lock(impl_->mu);
  impl_->routes[std::move(path)].raw = std::move(handler);
}

std::size_t FixtureServer::connections() const { return impl_->connections.load(); }

// Returns a copy, since the server thread may add to the list as soon as the lock is gone.
std::vector<RecordedRequest> FixtureServer::requests() const {
  std::lock_guard lock(impl_->mu);
  return impl_->requests;
}

std::uint64_t FixtureServer::body_bytes_sent() const { return impl_->body_bytes.load(); }

std::optional<std::chrono::steady_clock::time_point> FixtureServer::held_since() const {
  std::lock_guard lock(impl_->mu);
  return impl_->held_since;
}

bool FixtureServer::holding() const {
  std::lock_guard lock(impl_->mu);
  return impl_->holding;
}

// Posted to the server thread because the timer may only be touched there. It returns before the
// hold has ended; holding() tells when it has. The raw pointer stays valid, as handlers run only
// on the thread that ~Impl() joins.
void FixtureServer::release_hold() {
  asio::post(impl_->io, [impl = impl_.get()] {
    std::lock_guard lock(impl->mu);
    impl->hold_released = true;
    if (impl->hold_timer) impl->hold_timer->cancel();
  });
}

// Clears the records and counts only. Routes and the hold state stay, and connections already open
// are not counted again, though body bytes they still send are.
void FixtureServer::reset_counters() {
  std::lock_guard lock(impl_->mu);
  impl_->requests.clear();
  impl_->connections = 0;
  impl_->body_bytes = 0;
}

}  // namespace fixture
