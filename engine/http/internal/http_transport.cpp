#include "engine/http/internal/http_transport.h"
#include "engine/http/internal/transfer.h"
#include "engine/http/answer.h"
#include "core/ascii.h"

#include "core/runtime.h"
#include "core/sync.h"
#include "core/url.h"

#include <asio/posix/stream_descriptor.hpp>
#include <asio/defer.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <curl/curl.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace http {
namespace detail {
namespace {

using namespace std::string_view_literals;

ErrorKind kind_of(CURLcode rc) {
  switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return ErrorKind::Resolve;
    case CURLE_COULDNT_CONNECT:
      return ErrorKind::Connect;
    case CURLE_OPERATION_TIMEDOUT:
      return ErrorKind::Timeout;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      return ErrorKind::Tls;
    case CURLE_PROXY:
      return ErrorKind::Proxy;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
      return ErrorKind::Interrupted;
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
      return ErrorKind::Protocol;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_BAD_FUNCTION_ARGUMENT:
    case CURLE_UNKNOWN_OPTION:
    case CURLE_NOT_BUILT_IN:
      return ErrorKind::BadRequest;
    default:
      return ErrorKind::Other;
  }
}

// An environment variable's value; empty when unset.
std::string environment_value(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

Error make_error(CURLcode rc, const char* detail) {
  std::string text = detail && *detail ? std::string(ascii::trim(detail)) : std::string(curl_easy_strerror(rc));
  return Error{kind_of(rc), static_cast<int>(rc), std::move(text)};
}

// The socket reads of one answer, the body bytes that wake its reader, and the longest a smaller
// remainder waits for more before it is handed over anyway. The reads are as large as this curl
// allows: against 256 KiB they cut a third of a 4 GiB download's user time on loopback, for about
// 7 MiB more at the peak with 8 connections.
constexpr long kReceiveSize = 524'288;
constexpr std::size_t kHandOver = 262'144;
constexpr std::chrono::milliseconds kHandOverDelay = download::kBodyHandOverDelay;
// The most connections a client's cache keeps, however many answers ran at once.
constexpr std::size_t kMostCachedConnections = 128;
// Handles kept for the next requests (see ClientCore::keep_easy).
constexpr std::size_t kMostSpareHandles = 32;

// An answer known to bring at most kSmallAnswer body bytes goes through small buffers that are
// used again and again: fresh memory is dear to first touch (page faults, and on some virtual
// machines the host's own), and for a small answer the large buffers would be touched once only.
// Large buffers mean fewer wake-ups and socket reads, which only a long answer repays.
constexpr std::uint64_t kSmallAnswer = 4 * 1'048'576;
constexpr long kSmallReceiveSize = 65'536;
constexpr std::size_t kSmallLimit = 131'072;
constexpr std::size_t kSmallHandOver = 65'536;
// The most a small answer gathers unread: its limit and the read that crosses it. Buffers up to
// this room and above a tiny answer's (a page, a redirection) are kept for the next small answers.
constexpr std::size_t kSmallRoom = kSmallLimit + kSmallReceiveSize;
constexpr std::size_t kTinyRoom = 16'384;
// The headers most answers bring.
constexpr std::size_t kUsualHeaders = 16;

// The length a request asks for with a "Range: bytes=first-last" header; nothing for any other
// form (an open range, several ranges, a suffix) or none.
std::optional<std::uint64_t> asked_range_length(const std::vector<Header>& headers) {
  const auto value = header_value(headers, "range");
  if (!value) return {};
  std::string_view text = ascii::trim(*value);
  if (!text.starts_with("bytes=")) return {};
  text.remove_prefix(6);
  const auto dash = text.find('-');
  if (dash == std::string_view::npos) return {};
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  const std::string_view a = ascii::trim(text.substr(0, dash));
  const std::string_view b = ascii::trim(text.substr(dash + 1));
  if (a.empty() || b.empty()) return {};
  if (std::from_chars(a.data(), a.data() + a.size(), first).ptr != a.data() + a.size()) return {};
  if (std::from_chars(b.data(), b.data() + b.size(), last).ptr != b.data() + b.size()) return {};
  if (last < first) return {};
  return last - first + 1;
}

// Fresh memory costs a page fault per 4 KiB as it is first written; asking the kernel to supply
// the pages of a new buffer at once is about half as dear. Only a hint: failures are ignored.
void supply_pages(std::string& buffer, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  constexpr std::uintptr_t kPage = 4096;
  const auto begin = reinterpret_cast<std::uintptr_t>(buffer.data() + buffer.size());
  const auto end = begin + std::min(bytes, buffer.capacity() - buffer.size());
  const std::uintptr_t first = (begin + kPage - 1) & ~(kPage - 1);
  const std::uintptr_t last = end & ~(kPage - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
  (void)buffer;
  (void)bytes;
#endif
}

Slist make_slist(const std::vector<std::string>& items) {
  curl_slist* list = nullptr;
  for (const auto& item : items) {
    curl_slist* next = curl_slist_append(list, item.c_str());
    if (!next) {
      curl_slist_free_all(list);
      throw std::bad_alloc();
    }
    list = next;
  }
  return Slist(list);
}

// "host:port" of a proxy of our own; nothing for any other setting.
std::optional<std::string> own_proxy_name(const Proxy& proxy) {
  if (proxy.mode != Proxy::Mode::Url) return std::nullopt;
  const auto address = url::Url::parse(proxy.url);
  if (!address) return std::nullopt;
  std::string name(address->host());
  if (const auto port = address->port_or_default()) name += ":" + std::to_string(*port);
  return name;
}

// An HTTP proxy passes a plain-http request on and the server's answer back; an error page it
// made itself refuses the request. Such a page is marked: squid's carry X-Squid-Error, and a proxy
// that follows the Proxy-Status standard names the error there ("error=..."). A Via header alone
// says nothing, as the proxy adds one to the server's answers too.
bool proxy_refused(const Proxy& proxy, const Request& request, int status, std::span<const Header> headers) {
  if (proxy.mode != Proxy::Mode::Url || status < 400) return false;
  const auto through = url::Url::parse(proxy.url);
  const auto target = url::Url::parse(request.url);
  if (!through || !target || target->scheme() != "http") return false;
  if (through->scheme() != "http" && through->scheme() != "https") return false;
  if (find_header(headers, "x-squid-error") != nullptr) return true;
  const auto said = header_value(headers, "proxy-status");
  return said && ascii::lower(*said).find("error=") != std::string::npos;
}

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

// The watch on one of curl's sockets waits on a duplicate of its descriptor, so the poller only ever
// knows a number of ours: curl may close its own number without telling us (an abandoned connect
// attempt does), and the number may then go to a part file or another client's socket before the
// watch goes away. Closing the watch closes only the duplicate.
struct SocketWatch {
  SocketWatch(const asio::any_io_executor& ex, std::uint64_t watch_id) : descriptor(ex), id(watch_id) {}
  asio::posix::stream_descriptor descriptor;
  std::uint64_t id;
  ino_t socket_id = 0;  // the socket's inode: tells a reused number from the socket watched
  int want = 0;
  bool reading = false;
  bool writing = false;
};

struct ClientCore : std::enable_shared_from_this<ClientCore> {
  ClientCore(rt::Runtime& runtime, ClientConfig cfg)
      : strand(runtime.make_strand()), config(std::move(cfg)), timer(strand), hand_over_timer(strand) {}

  ~ClientCore() {
    if (multi) curl_multi_cleanup(multi);
    drop_spare_easy();
  }

  Result<void> init() {
    global_init();
    multi = curl_multi_init();
    if (!multi) return std::unexpected(Error{ErrorKind::Other, 0, "cannot start the HTTP client"});
    curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &ClientCore::on_socket);
    curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &ClientCore::on_timer);
    curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this);
    cache_size = std::max<std::size_t>(1, config.idle_connections);
    curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, static_cast<long>(cache_size));
    resolve_list = make_slist(config.resolve);
    connect_to_list = make_slist(config.connect_to);
    // libcurl trusts the bundle it was built with and reads no variable of OpenSSL's; the program's
    // other TLS connections (FTPS, DNS over TLS) trust what OpenSSL finds, and OpenSSL, curl and
    // wget take SSL_CERT_FILE and SSL_CERT_DIR (a list of hashed folders) in place of the
    // system's roots. So do the HTTP clients.
    if (config.tls.ca_file.empty()) config.tls.ca_file = environment_value("SSL_CERT_FILE");
    if (config.tls.ca_path.empty()) config.tls.ca_path = environment_value("SSL_CERT_DIR");
    return {};
  }

  // --- strand only below ---

  void add(const std::shared_ptr<Transfer>& t) {
    if (closed) {
      fail(*t, cancelled_error());
      return;
    }
    CURLMcode mc = curl_multi_add_handle(multi, t->easy);
    if (mc != CURLM_OK) {
      fail(*t, Error{ErrorKind::Other, static_cast<int>(mc), curl_multi_strerror(mc)});
      return;
    }
    running.emplace(t.get(), t);
    // curl closes a finished answer's connection while its cache holds as many as it may keep,
    // the running ones counted: with more answers running than that, every answer after them
    // would open a connection of its own. The cache grows with the answers running at once; the
    // idle ones still close after the idle lifetime.
    if (running.size() > cache_size && cache_size < kMostCachedConnections) {
      cache_size = std::min(running.size(), kMostCachedConnections);
      curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, static_cast<long>(cache_size));
    }
  }

  void abort(Transfer* t) {
    auto it = running.find(t);
    if (it == running.end()) return;
    auto keep = it->second;
    running.erase(it);
    curl_multi_remove_handle(multi, t->easy);
    curl_easy_cleanup(t->easy);
    t->easy = nullptr;
    fail(*t, cancelled_error());
  }

  void unpause(Transfer* t) {
    {
      std::lock_guard lock(t->mu);
      t->unpause_posted = false;
      if (!t->paused) return;
      t->paused = false;
    }
    if (running.contains(t)) {
      curl_easy_pause(t->easy, CURLPAUSE_CONT);
      collect_done();
    }
  }

  void shutdown() {
    closed = true;
    timer.cancel();
    hand_over_timer.cancel();
    while (!running.empty()) abort(running.begin()->first);
    if (multi) {
      curl_multi_cleanup(multi);
      multi = nullptr;
    }
    drop_spare_easy();
    sockets.clear();  // curl has closed its own descriptors; this closes our duplicates
  }

  static void fail(Transfer& t, Error e) {
    {
      std::lock_guard lock(t.mu);
      if (t.finished) return;
      t.finished = true;
      t.error = std::move(e);
    }
    t.notify.notify_one();
  }

  void action(curl_socket_t fd, int events) {
    if (closed) return;
    int still_running = 0;
    curl_multi_socket_action(multi, fd, events, &still_running);
    collect_done();
  }

  void collect_done() {
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      Transfer* t = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
      complete(t, msg->data.result);
    }
  }

  // Through a proxy of our own every connection is made to the proxy: one that could not be made
  // (or whose name had no address) failed at the proxy, not at the server; so did a tunnel the
  // proxy would not open (`connect_code`, its answer to the tunnel request).
  Error with_proxy_named(Error error, CURLcode rc, long connect_code) const {
    if (config.proxy.mode != Proxy::Mode::Url) return error;
    if (rc != CURLE_COULDNT_CONNECT && rc != CURLE_COULDNT_RESOLVE_PROXY && connect_code < 300) return error;
    const auto proxy = own_proxy_name(config.proxy);
    if (!proxy) return error;
    error.kind = ErrorKind::Proxy;
    error.proxy = *proxy;
    return error;
  }

  void complete(Transfer* t, CURLcode rc) {
    auto it = running.find(t);
    if (it == running.end()) return;
    auto keep = it->second;
    running.erase(it);
    if (!t->headers_ready && rc == CURLE_OK) publish_headers(*t);  // an answer without a blank line
    if (!write_stage(*t) && rc == CURLE_OK) rc = CURLE_WRITE_ERROR;
    curl_multi_remove_handle(multi, t->easy);
    long connect_code = 0;
    if (rc != CURLE_OK) curl_easy_getinfo(t->easy, CURLINFO_HTTP_CONNECTCODE, &connect_code);
    if (rc == CURLE_OK)
      keep_easy(t->easy);
    else
      curl_easy_cleanup(t->easy);
    t->easy = nullptr;
    {
      std::lock_guard lock(t->mu);
      t->finished = true;
      if (rc != CURLE_OK) t->error = with_proxy_named(make_error(rc, t->errbuf), rc, connect_code);
    }
    t->notify.notify_one();
  }

  static void publish_headers(Transfer& t) {
    long code = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &code);
    ConnectionInfo info;
    char* ip = nullptr;
    long port = 0;
    if (curl_easy_getinfo(t.easy, CURLINFO_PRIMARY_IP, &ip) == CURLE_OK && ip) info.peer_address = ip;
    if (curl_easy_getinfo(t.easy, CURLINFO_PRIMARY_PORT, &port) == CURLE_OK) info.peer_port = static_cast<int>(port);
    if (curl_easy_getinfo(t.easy, CURLINFO_LOCAL_IP, &ip) == CURLE_OK && ip) info.local_address = ip;
    if (curl_easy_getinfo(t.easy, CURLINFO_LOCAL_PORT, &port) == CURLE_OK) info.local_port = static_cast<int>(port);
    long connects = 0;
    if (curl_easy_getinfo(t.easy, CURLINFO_NUM_CONNECTS, &connects) == CURLE_OK) info.new_connection = connects > 0;
    curl_off_t us = 0;
    if (curl_easy_getinfo(t.easy, CURLINFO_NAMELOOKUP_TIME_T, &us) == CURLE_OK) info.lookup_time = std::chrono::microseconds(us);
    if (curl_easy_getinfo(t.easy, CURLINFO_CONNECT_TIME_T, &us) == CURLE_OK) info.connect_time = std::chrono::microseconds(us);
    if (curl_easy_getinfo(t.easy, CURLINFO_APPCONNECT_TIME_T, &us) == CURLE_OK) info.tls_time = std::chrono::microseconds(us);
    long version = 0;
    curl_easy_getinfo(t.easy, CURLINFO_HTTP_VERSION, &version);
    switch (version) {
      case CURL_HTTP_VERSION_1_0: info.http_major = 1, info.http_minor = 0; break;
      case CURL_HTTP_VERSION_2_0: info.http_major = 2, info.http_minor = 0; break;
      case CURL_HTTP_VERSION_3: info.http_major = 3, info.http_minor = 0; break;
      default: info.http_major = 1, info.http_minor = 1; break;
    }
    curl_off_t length = -1;
    const bool small = curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
                       length >= 0 && static_cast<std::uint64_t>(length) <= kSmallAnswer;
    {
      std::lock_guard lock(t.mu);
      if (small) {
        t.limit = std::min(t.limit, kSmallLimit);
        t.hand_over = std::min(t.hand_over, kSmallHandOver);
      }
      t.status = static_cast<int>(code);
      t.headers = std::move(t.block);
      t.info = std::move(info);
      t.headers_ready = true;
    }
    t.block.clear();
    t.notify.notify_one();
  }

  static bool is_paused(CURL* easy) {
    Transfer* t = nullptr;
    if (!easy || curl_easy_getinfo(easy, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t)) != CURLE_OK || !t) return false;
    std::lock_guard lock(t->mu);
    return t->paused;
  }

  static ino_t socket_id_of(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 ? info.st_ino : 0;
  }

  // The watch for curl's descriptor `fd`, made anew when none is kept or the kept one watches a socket
  // that curl closed behind our back and whose number came back for this one.
  SocketWatch* watch_for(curl_socket_t fd) {
    auto& slot = sockets[fd];
    const ino_t socket_id = socket_id_of(fd);
    if (slot && slot->socket_id == socket_id) return slot.get();
    slot = std::make_unique<SocketWatch>(strand, next_watch_id++);
    slot->socket_id = socket_id;
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    std::error_code ec;
    if (copy >= 0) slot->descriptor.assign(copy, ec);
    if (copy < 0 || ec) {
      if (copy >= 0) ::close(copy);
      sockets.erase(fd);
      return nullptr;
    }
    return slot.get();
  }

  void arm(curl_socket_t fd, SocketWatch& w) {
    if ((w.want & CURL_POLL_IN) && !w.reading) {
      w.reading = true;
      w.descriptor.async_wait(asio::posix::stream_descriptor::wait_read,
                              [self = shared_from_this(), fd, id = w.id](std::error_code ec) {
                                self->on_ready(fd, id, CURL_CSELECT_IN, ec);
                              });
    }
    if ((w.want & CURL_POLL_OUT) && !w.writing) {
      w.writing = true;
      w.descriptor.async_wait(asio::posix::stream_descriptor::wait_write,
                              [self = shared_from_this(), fd, id = w.id](std::error_code ec) {
                                self->on_ready(fd, id, CURL_CSELECT_OUT, ec);
                              });
    }
  }

  SocketWatch* find(curl_socket_t fd, std::uint64_t id) {
    auto it = sockets.find(fd);
    return it != sockets.end() && it->second->id == id ? it->second.get() : nullptr;
  }

  void on_ready(curl_socket_t fd, std::uint64_t id, int event, std::error_code ec) {
    SocketWatch* w = find(fd, id);
    if (!w) return;
    (event == CURL_CSELECT_IN ? w->reading : w->writing) = false;
    const int wanted = event == CURL_CSELECT_IN ? CURL_POLL_IN : CURL_POLL_OUT;
    if (closed) return;
    if (!ec && (w->want & wanted)) action(fd, event);
    if (ec && ec != asio::error::operation_aborted) action(fd, CURL_CSELECT_ERR);
    if ((w = find(fd, id))) arm(fd, *w);
  }

  static int on_socket(CURL* easy, curl_socket_t fd, int what, void* userp, void*) {
    auto* core = static_cast<ClientCore*>(userp);
    if (what == CURL_POLL_REMOVE) {
      // A paused answer's socket comes back when the reader unpauses it: its watch is kept, idle,
      // rather than closed and made anew (a duplicate, a registration and a close) for every pause.
      // Any other socket may be closed by curl next, so its watch goes now.
      if (is_paused(easy)) {
        if (auto it = core->sockets.find(fd); it != core->sockets.end()) it->second->want = 0;
      } else {
        core->sockets.erase(fd);
      }
      return 0;
    }
    auto* w = core->watch_for(fd);
    if (!w) return -1;  // curl fails the transfers on this socket
    w->want = what;
    core->arm(fd, *w);
    return 0;
  }

  static int on_timer(CURLM*, long timeout_ms, void* userp) {
    auto* core = static_cast<ClientCore*>(userp);
    core->timer.cancel();
    if (timeout_ms < 0) return 0;
    if (timeout_ms == 0) {
      // "At once" (curl asks it for every new or finished transfer): a handler posted to the
      // strand, since curl may not be called again from inside this call. A timer would set the
      // reactor's timer descriptor twice and wake its thread only to run the same handler. Deferred:
      // the same worker runs it next rather than waking another.
      if (!core->timeout_posted) {
        core->timeout_posted = true;
        asio::defer(core->strand, [self = core->shared_from_this()] {
          self->timeout_posted = false;
          self->action(CURL_SOCKET_TIMEOUT, 0);
        });
      }
      return 0;
    }
    core->timer.expires_after(std::chrono::milliseconds(timeout_ms));
    core->timer.async_wait([self = core->shared_from_this()](std::error_code ec) {
      if (!ec) self->action(CURL_SOCKET_TIMEOUT, 0);
    });
    return 0;
  }

  static curl_socket_t on_open(void* clientp, curlsocktype, curl_sockaddr* address) {
    auto* core = static_cast<ClientCore*>(clientp);
    int fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (fd < 0) return CURL_SOCKET_BAD;
    core->sockets.erase(fd);  // a watch kept under this number is for a socket closed without us
    return fd;
  }

  static int on_close(void* clientp, curl_socket_t fd) {
    static_cast<ClientCore*>(clientp)->sockets.erase(fd);
    return ::close(fd);
  }

  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* userp) {
    auto* t = static_cast<Transfer*>(userp);
    const std::size_t n = size * count;
    if (t->headers_ready) return n;  // trailers
    std::string_view line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.empty()) {
      long code = 0;
      curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &code);
      if (code == 401 && t->may_answer_challenge) {
        // The next status line or the body decides.
      } else if (code >= 200) {
        publish_headers(*t);
      } else {
        t->block.clear();  // an interim 1xx answer
      }
      return n;
    }
    if (line.starts_with("HTTP/")) {
      t->block.clear();
      return n;
    }
    if ((line.front() == ' ' || line.front() == '\t') && !t->block.empty()) {
      t->block.back().value += ' ';
      t->block.back().value += ascii::trim(line);
      return n;
    }
    auto colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return n;
    // Room for a usual answer's headers at once, rather than growing through 1, 2, 4 and 8.
    if (t->block.empty()) t->block.reserve(kUsualHeaders);
    t->block.push_back(Header{std::string(line.substr(0, colon)), std::string(ascii::trim(line.substr(colon + 1)))});
    return n;
  }

  // The reader is woken once a hand-over's worth has come (or at the end); smaller remainders are
  // handed over by the hand-over timer, so a slow answer is not held back. Offered bytes are taken:
  // refusing them would make curl copy them aside and offer them again. Once the unread bytes reach
  // Transfer::pause_at receiving is paused, which takes effect after this read's bytes have all
  // been offered.
  static std::size_t on_write(char* data, std::size_t size, std::size_t count, void* userp) {
    auto* t = static_cast<Transfer*>(userp);
    const std::size_t n = size * count;
    if (!t->headers_ready) publish_headers(*t);
    ClientCore& core = *t->lease->core;
    bool write = false;  // the bytes go to the file
    std::uint64_t offset = 0;
    {
      std::lock_guard lock(t->mu);
      if (t->unread() >= hold_limit(*t)) {
        // Only when one read brings far more than the limit (a decoded answer): curl keeps the rest
        // and offers it again after unpausing.
        t->paused = true;
        return CURL_WRITEFUNC_PAUSE;
      }
      if (t->write) {
        write = true;
        offset = t->write_offset;
        t->write_offset += n;
      } else {
        // Kept in the same hold of the lock that found no writing: a write_body_to in between would
        // begin the writing behind these bytes and leave them in `pending`, never written, with
        // the next bytes written in their place.
        if (t->pending.capacity() - t->pending.size() < n) core.make_room(*t, n);
        t->pending.append(data, n);
      }
    }
    if (core.config.piece_placed) core.config.piece_placed();
    // Outside the lock, so the reader never waits for the disk; only the strand writes.
    if (!t->stage.empty() && (!write || offset != t->stage_offset + t->stage.size())) {
      if (!write_stage(*t)) return 0;  // curl ends the transfer
    }
    if (write) {
      if (t->stage.empty()) {
        t->stage_offset = offset;
        t->stage.reserve(t->hand_over + n);
      }
      t->stage.append(data, n);
      if (t->stage.size() >= t->hand_over && !write_stage(*t)) return 0;
    }
    bool wake = false;
    bool later = false;
    bool pause = false;
    {
      std::lock_guard lock(t->mu);
      if (t->unread() >= t->pause_at() && !t->paused) {
        t->paused = true;
        pause = true;
      }
      if (!t->announced) {
        wake = t->unread() >= t->hand_over;
        t->announced = wake;
      }
      // Gathered bytes wait for the timer too: a reader woken for earlier ones would not count them
      // before the next offer, which a quiet server may not make for a long while.
      later = !t->announced || !t->stage.empty();
    }
    // On the strand, inside curl's own call: the pause holds from the next read on. The reader's
    // unpause is posted only after it took the bytes, so it always follows this pause. Both
    // directions: pausing only the receiving side makes curl look at the socket again at once and
    // copy what it reads aside. The request has been sent by the time its answer's body comes.
    if (pause) curl_easy_pause(t->easy, CURLPAUSE_ALL);
    if (wake) t->notify.notify_one();
    if (later) core.arm_hand_over();
    return n;
  }

  // Writes the gathered bytes and counts them for the reader; false when the write failed (the
  // failure is kept for the reader).
  static bool write_stage(Transfer& t) {
    if (t.stage.empty()) return true;
    std::shared_ptr<const Response::BodyWrite> write;
    {
      std::lock_guard lock(t.mu);
      write = t.write;
      if (write) ++t.writing;
    }
    const std::size_t n = t.stage.size();
    if (!write) {  // the writing was stopped: nobody counts these bytes any more
      t.stage.clear();
      return true;
    }
    const std::error_code failed = (*write)(t.stage_offset, t.stage);
    t.stage.clear();
    write.reset();
    {
      std::lock_guard lock(t.mu);
      --t.writing;
      if (failed) {
        t.write_failed = failed;
      } else {
        t.written += n;
      }
    }
    t.writes_done.notify_all();
    return !failed;
  }

  // Room in `pending` for n more bytes (body_room).
  void make_room(Transfer& t, std::size_t n) {
    const std::optional<std::size_t> expected = t.expected_body(n);
    const std::size_t room = body_room(t, n, expected);
    std::string spare = take_spare(room);
    if (spare.capacity() >= room) {
      // An earlier answer's buffer: its pages are the process's already.
      spare.assign(t.pending);
      t.pending.swap(spare);
      return;
    }
    keep_spare(std::move(spare));
    // A new buffer of just this room (growing in place would at least double it), its pages
    // supplied before the bytes so far are copied in: the copy then takes no page faults.
    std::string grown;
    grown.reserve(room);
    supply_pages(grown, std::min(room, t.pending.size() + expected.value_or(n)));
    grown.append(t.pending);
    t.pending.swap(grown);
  }

  // Body buffers of ended answers, for the next ones: fresh memory costs a page fault per 4 KiB.
  // Small answers' buffers are kept apart from long answers' larger ones, each as many as the
  // connections the client keeps: a small answer takes one of at least its room (a burst of files
  // of one size finds one every time).
  std::string take_spare(std::size_t room) {
    std::lock_guard lock(spare_lock);
    if (room <= kSmallRoom) {
      const auto fits = std::find_if(small_spare.begin(), small_spare.end(),
                                     [room](const std::string& b) { return b.capacity() >= room; });
      if (fits != small_spare.end()) {
        std::string out = std::move(*fits);
        small_spare.erase(fits);
        return out;
      }
    }
    if (spare.empty()) return {};
    std::string out = std::move(spare.back());
    spare.pop_back();
    return out;
  }

  void keep_spare(std::string buffer) {
    const bool large = buffer.capacity() >= config.buffer_limit + kReceiveSize;
    if (!large && (buffer.capacity() < kTinyRoom || buffer.capacity() > kSmallRoom)) return;
    buffer.clear();
    std::lock_guard lock(spare_lock);
    auto& pool = large ? spare : small_spare;
    if (pool.size() < std::max<std::size_t>(1, config.idle_connections)) pool.push_back(std::move(buffer));
  }

  // Unread bytes beyond which an offer is refused rather than taken.
  [[nodiscard]] static std::size_t hold_limit(const Transfer& t) {
    return 2 * (t.write ? t.written_limit : t.limit) + receive_size(t);
  }

  // The size of curl's socket reads for this answer (set when the request was prepared).
  [[nodiscard]] static std::size_t receive_size(const Transfer& t) {
    return static_cast<std::size_t>(t.small_reads ? kSmallReceiveSize : kReceiveSize);
  }

  [[nodiscard]] std::size_t hand_over_size() const {
    return std::clamp<std::size_t>(config.buffer_limit / 2, 1, kHandOver);
  }

  void arm_hand_over() {
    if (hand_over_armed || closed) return;
    hand_over_armed = true;
    hand_over_timer.expires_after(kHandOverDelay);
    hand_over_timer.async_wait([self = shared_from_this()](std::error_code ec) {
      self->hand_over_armed = false;
      if (!ec) self->hand_over_all();
    });
  }

  void hand_over_all() {
    std::vector<Transfer*> failed;
    for (auto& [raw, t] : running) {
      if (!write_stage(*t)) {
        failed.push_back(raw);
        continue;
      }
      bool wake = false;
      {
        std::lock_guard lock(t->mu);
        wake = !t->announced && t->unread() > 0;
        t->announced = t->announced || wake;
      }
      if (wake) t->notify.notify_one();
    }
    for (Transfer* t : failed) abort(t);  // the reader learns why from write_error
  }

  // Handles of answers that ended well, their options reset, for the next requests: a new handle
  // costs more than the rest of a small request's setting up.
  void keep_easy(CURL* e) {
    curl_easy_reset(e);
    {
      std::lock_guard lock(easy_lock);
      if (spare_easy.size() < kMostSpareHandles) {
        spare_easy.push_back(e);
        return;
      }
    }
    curl_easy_cleanup(e);
  }

  CURL* take_easy() {
    {
      std::lock_guard lock(easy_lock);
      if (!spare_easy.empty()) {
        CURL* e = spare_easy.back();
        spare_easy.pop_back();
        return e;
      }
    }
    return curl_easy_init();
  }

  void drop_spare_easy() {
    std::vector<CURL*> spares;
    {
      std::lock_guard lock(easy_lock);
      spares.swap(spare_easy);
    }
    for (CURL* e : spares) curl_easy_cleanup(e);
  }

  Result<void> prepare(Transfer& t, const Request& request) {
    CURL* e = take_easy();
    if (!e) return std::unexpected(Error{ErrorKind::Other, 0, "cannot start a request"});
    t.easy = e;
    CURLcode rc = CURLE_OK;
    auto set = [&](CURLoption option, auto value) {
      if (rc == CURLE_OK) rc = curl_easy_setopt(e, option, value);
    };
    set(CURLOPT_URL, request.url.c_str());
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_PRIVATE, static_cast<void*>(&t));
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_ERRORBUFFER, t.errbuf);
    set(CURLOPT_HEADERFUNCTION, &ClientCore::on_header);
    set(CURLOPT_HEADERDATA, static_cast<void*>(&t));
    set(CURLOPT_WRITEFUNCTION, &ClientCore::on_write);
    // Small socket reads unless the request asks for a long range: the first request of a
    // download does not know the length yet, and most of a long download comes over ranges.
    const auto asked = asked_range_length(request.headers);
    t.small_reads = !asked || *asked <= kSmallAnswer;
    t.limit = config.buffer_limit;
    t.written_limit = config.buffer_limit;
    t.hand_over = hand_over_size();
    set(CURLOPT_BUFFERSIZE, t.small_reads ? kSmallReceiveSize : kReceiveSize);
    set(CURLOPT_WRITEDATA, static_cast<void*>(&t));
    set(CURLOPT_OPENSOCKETFUNCTION, &ClientCore::on_open);
    set(CURLOPT_OPENSOCKETDATA, static_cast<void*>(this));
    set(CURLOPT_CLOSESOCKETFUNCTION, &ClientCore::on_close);
    set(CURLOPT_CLOSESOCKETDATA, static_cast<void*>(this));
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(config.connect_timeout.count()));
    if (config.read_timeout.count() > 0) {
      set(CURLOPT_LOW_SPEED_LIMIT, 1L);
      set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(config.read_timeout.count()));
    }
    set(CURLOPT_MAXAGE_CONN, static_cast<long>(config.idle_lifetime.count()));
    set(CURLOPT_TCP_NODELAY, config.tcp_nodelay ? 1L : 0L);
    set(CURLOPT_HTTP_VERSION,
        config.version == HttpVersion::Http2 ? long{CURL_HTTP_VERSION_2TLS} : long{CURL_HTTP_VERSION_1_1});
    if (config.decode_content) set(CURLOPT_ACCEPT_ENCODING, "");
    set(CURLOPT_HTTP_CONTENT_DECODING, config.decode_content ? 1L : 0L);
    if (!config.user_agent.empty()) set(CURLOPT_USERAGENT, config.user_agent.c_str());
    set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    switch (config.proxy.mode) {
      case Proxy::Mode::None:
        set(CURLOPT_PROXY, "");
        break;
      case Proxy::Mode::Environment:
        break;
      case Proxy::Mode::Url:
        set(CURLOPT_PROXY, config.proxy.url.c_str());
        set(CURLOPT_NOPROXY, "");
        if (config.proxy.username) set(CURLOPT_PROXYUSERNAME, config.proxy.username->c_str());
        if (config.proxy.password) set(CURLOPT_PROXYPASSWORD, config.proxy.password->c_str());
        break;
    }
    if (!config.interface.empty()) set(CURLOPT_INTERFACE, config.interface.c_str());
    if (resolve_list) set(CURLOPT_RESOLVE, resolve_list.get());
    if (connect_to_list) set(CURLOPT_CONNECT_TO, connect_to_list.get());
    if (!config.tls.ca_file.empty()) {
      set(CURLOPT_CAINFO, config.tls.ca_file.c_str());
      set(CURLOPT_PROXY_CAINFO, config.tls.ca_file.c_str());
    }
    if (!config.tls.ca_path.empty()) {
      set(CURLOPT_CAPATH, config.tls.ca_path.c_str());
      set(CURLOPT_PROXY_CAPATH, config.tls.ca_path.c_str());
    }
    if (request.login) {
      set(CURLOPT_USERNAME, request.login->user.c_str());
      set(CURLOPT_PASSWORD, request.login->password.c_str());
      // With more than one scheme allowed, curl sends nothing before the server's challenge and
      // then answers in the safest scheme it offers.
      set(CURLOPT_HTTPAUTH, request.login->basic_at_once ? CURLAUTH_BASIC : CURLAUTH_BASIC | CURLAUTH_DIGEST);
      t.may_answer_challenge = !request.login->basic_at_once;
    }
    set(CURLOPT_SSL_VERIFYPEER, config.tls.verify_peer ? 1L : 0L);
    set(CURLOPT_SSL_VERIFYHOST, config.tls.verify_host ? 2L : 0L);

    if (request.method == "HEAD") {
      set(CURLOPT_NOBODY, 1L);
    } else if (request.body) {
      t.body = request.body;
      set(CURLOPT_POSTFIELDS, t.body->data());
      set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.body->size()));
      if (request.method != "POST") set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
    } else if (request.method != "GET") {
      set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }

    std::vector<std::string> lines;
    for (const auto& h : request.headers) {
      auto bad = [](std::string_view s) { return s.find_first_of("\r\n\0"sv) != std::string_view::npos; };
      if (h.name.empty() || bad(h.name) || bad(h.value) || h.name.find(':') != std::string::npos) {
        return std::unexpected(Error{ErrorKind::BadRequest, 0, "invalid request header \"" + h.name + "\""});
      }
      lines.push_back(h.value.empty() ? h.name + ";" : h.name + ": " + h.value);
    }
    t.header_list = make_slist(lines);
    if (t.header_list) set(CURLOPT_HTTPHEADER, t.header_list.get());
    if (rc != CURLE_OK) return std::unexpected(make_error(rc, t.errbuf));
    return {};
  }

  asio::any_io_executor strand;
  ClientConfig config;
  CURLM* multi = nullptr;
  asio::steady_timer timer;
  asio::steady_timer hand_over_timer;
  bool hand_over_armed = false;
  bool timeout_posted = false;  // an "at once" timeout waits on the strand
  std::mutex spare_lock;
  std::vector<std::string> spare;
  std::vector<std::string> small_spare;
  std::mutex easy_lock;  // prepare runs on the sender's strand
  std::vector<CURL*> spare_easy;
  Slist resolve_list;
  Slist connect_to_list;
  std::unordered_map<curl_socket_t, std::unique_ptr<SocketWatch>> sockets;
  std::uint64_t next_watch_id = 1;
  std::unordered_map<Transfer*, std::shared_ptr<Transfer>> running;
  std::size_t cache_size = 1;  // curl's CURLMOPT_MAXCONNECTS of `multi`
  bool closed = false;
};

Transfer::~Transfer() {
  if (easy) curl_easy_cleanup(easy);
  if (lease) lease->core->keep_spare(std::move(pending));
}

std::size_t body_room(const Transfer& t, std::size_t n, std::optional<std::size_t> expected) {
  const std::size_t read = static_cast<std::size_t>(t.small_reads ? kSmallReceiveSize : kReceiveSize);
  const std::size_t most = t.limit + read;
  std::size_t room = std::min(t.limit, t.hand_over) + read;
  if (t.small_reads && expected && *expected >= most) {
    // A long answer to a request of unknown length (a download's first): curl reads on in one call
    // while the socket has bytes, and where the reader runs on the thread that reads (a
    // command-line get) the limit's worth comes before the reader can take the answer over. Its
    // room at once: growing twice on the way copied and supplied the pages of another MiB.
    room = most;
  } else if (t.pending.capacity() >= room) {
    room = std::min(2 * t.pending.capacity(), most);
  }
  if (expected) room = std::min(room, t.pending.size() + *expected);
  return std::max(room, t.pending.size() + n);
}

void give_back_buffer(Transfer& t, std::string buffer) {
  if (t.lease) t.lease->core->keep_spare(std::move(buffer));
}

Lease::~Lease() {
  auto strand = core->strand;
  asio::post(strand, [core = std::move(core)] { core->shutdown(); });
}

Error cancelled_error() { return Error{ErrorKind::Cancelled, 0, "cancelled"}; }

void stop_transfer(const std::shared_ptr<Transfer>& t) {
  auto core = t->lease->core;
  asio::post(core->strand, [core, t] { core->abort(t.get()); });
}

// Under the transfer's lock: whether the caller is the one to post the unpause of a paused answer.
bool claim_unpause(Transfer& t) {
  if (!t.paused || t.unpause_posted) return false;
  t.unpause_posted = true;
  return true;
}

void post_unpause(const std::shared_ptr<Transfer>& t) {
  auto core = t->lease->core;
  asio::post(core->strand, [core, t] { core->unpause(t.get()); });
}

}  // namespace detail

Client::Client(std::shared_ptr<detail::ClientCore> core) : core_(std::move(core)) {
  lease_ = std::make_shared<detail::Lease>(core_);
}

Client::~Client() = default;

const ClientConfig& Client::config() const { return core_->config; }

Result<std::shared_ptr<Client>> Client::create(rt::Runtime& runtime, ClientConfig config) {
  auto core = std::make_shared<detail::ClientCore>(runtime, std::move(config));
  if (auto r = core->init(); !r) return std::unexpected(r.error());
  return std::make_shared<Client>(std::move(core));
}

asio::awaitable<Result<Response>> Client::send(Request request, rt::CancelToken token) {
  auto t = std::make_shared<detail::Transfer>();
  t->lease = lease_;
  if (auto r = core_->prepare(*t, request); !r) co_return std::unexpected(r.error());
  // Deferred: the sender's worker adds it once the sender waits, instead of waking another worker.
  asio::defer(core_->strand, [core = core_, t] { core->add(t); });

  auto registration = token.on_cancel([t] { t->notify.notify_one(); });
  for (;;) {
    if (token.is_cancelled()) {
      detail::stop_transfer(t);
      co_return std::unexpected(detail::cancelled_error());
    }
    {
      std::lock_guard lock(t->mu);
      if (t->headers_ready) break;
      if (t->finished) co_return std::unexpected(t->error.value_or(Error{ErrorKind::Other, 0, "no answer"}));
    }
    co_await t->notify.notified();
  }
  // The proxy's own refusal is no answer of the server's: the error names the proxy.
  int status = 0;
  bool refused = false;
  {
    std::lock_guard lock(t->mu);
    status = t->status;
    refused = detail::proxy_refused(core_->config.proxy, request, status, t->headers);
  }
  if (refused) {
    detail::stop_transfer(t);
    co_return std::unexpected(Error{.kind = ErrorKind::Proxy,
                                    .code = 0,
                                    .message = "the proxy answered " + std::to_string(status) + " itself",
                                    .proxy = detail::own_proxy_name(core_->config.proxy).value_or(std::string()),
                                    .proxy_status = status});
  }
  co_return Response(std::move(t));
}

}  // namespace http
