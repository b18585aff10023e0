// The service over real sockets: curl, openssl and sslscan as clients, raw sockets as slow ones.

#include "remote/remote_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <sstream>
#include <thread>

#include <asio/experimental/as_tuple.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/ssl.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

#include "core/runtime.h"
#include "testing/child_process.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto until = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

remote::ServiceLimits fast_limits() {
  remote::ServiceLimits l;
  l.first_byte = 400ms;
  l.handshake = 400ms;
  l.head = 400ms;
  l.request = 600ms;
  l.idle = 600ms;
  l.connections = 4;
  l.watch_period = 200ms;
  l.answer = 2s;
  return l;
}

// A TCP connection to 127.0.0.1 with blocking reads that give up after `limit`.
struct RawClient {
  // `from`: the loopback address it connects from.
  explicit RawClient(std::uint16_t port, const char* from = "127.0.0.1") {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    (void)::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~RawClient() {
    if (fd >= 0) ::close(fd);
  }
  void send(std::string_view bytes) const { (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  // Everything until the peer closes, or what came before `limit` passed (closed = false then).
  struct Read {
    std::string bytes;
    bool closed = false;
    Clock::duration took{};
  };
  [[nodiscard]] Read read_all(std::chrono::milliseconds limit) const {
    Read out;
    const auto start = Clock::now();
    for (;;) {
      const auto left = limit - std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
      if (left <= 0ms) break;
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      char buf[4096];
      const auto n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) {
        out.closed = true;
        break;
      }
      out.bytes.append(buf, static_cast<std::size_t>(n));
    }
    out.took = Clock::now() - start;
    return out;
  }
  int fd = -1;
  bool connected = false;
};

// A blocking TLS connection to 127.0.0.1 from `from` that trusts `pem`; reads give up after five
// seconds. `receive_buffer`: the socket's fixed receive buffer (0: the system's, growing).
struct TlsClient {
  TlsClient(std::uint16_t port, const fs::path& pem, int receive_buffer = 0, const char* from = "127.0.0.1") {
    tls.load_verify_file(pem.string());
    stream.next_layer().open(asio::ip::tcp::v4());
    stream.next_layer().bind({asio::ip::make_address(from), 0});
    if (receive_buffer > 0) stream.next_layer().set_option(asio::socket_base::receive_buffer_size(receive_buffer));
    stream.next_layer().connect({asio::ip::make_address("127.0.0.1"), port});
    // Each write leaves at once, as a browser's does: the start of a request then reaches the service
    // while it is still taking the connection in.
    stream.next_layer().set_option(asio::ip::tcp::no_delay(true));
    const timeval five{5, 0};
    ::setsockopt(stream.next_layer().native_handle(), SOL_SOCKET, SO_RCVTIMEO, &five, sizeof five);
    stream.set_verify_mode(asio::ssl::verify_peer);
    stream.handshake(asio::ssl::stream_base::client);
  }
  asio::io_context io;
  asio::ssl::context tls{asio::ssl::context::tls_client};
  asio::ssl::stream<asio::ip::tcp::socket> stream{io, tls};
};

// A TLS client from `from` whose every step has a deadline of its own (asio's blocking calls
// wait for ever, whatever the socket's time-outs say).
struct TimedTlsClient {
  explicit TimedTlsClient(const fs::path& pem) {
    tls.load_verify_file(pem.string());
    stream.set_verify_mode(asio::ssl::verify_peer);
  }
  // Connects and shakes hands; the error, timed_out when a step did not end within `limit`.
  asio::error_code open(std::uint16_t port, const char* from, std::chrono::milliseconds limit) {
    auto ec = connect(port, from, limit);
    if (!ec) ec = run([&](auto done) { stream.async_handshake(asio::ssl::stream_base::client, done); }, limit);
    return ec;
  }
  // Connects and sends the ClientHello, then stops: the handshake waits for finish_handshake.
  asio::error_code begin_handshake(std::uint16_t port, const char* from, std::chrono::milliseconds limit) {
    const auto ec = connect(port, from, limit);
    if (ec) return ec;
    stream.async_handshake(asio::ssl::stream_base::client, [this](asio::error_code e) { handshake_result = e; });
    io.restart();
    io.run_one();  // the ClientHello's write: the handshake now waits to read the service's answer
    return {};
  }
  asio::error_code finish_handshake(std::chrono::milliseconds limit) { return wait(handshake_result, limit); }
  asio::error_code send(std::string_view bytes, std::chrono::milliseconds limit) {
    return run([&](auto done) { asio::async_write(stream, asio::buffer(bytes.data(), bytes.size()), done); }, limit);
  }
  // What comes until the service ends the connection or `limit` passes, `ec` says which; with
  // `until_text`, until that has come (`ec` clear).
  std::string read_all(std::chrono::milliseconds limit, asio::error_code& ec, std::string_view until_text = {}) {
    std::string got;
    char buf[4096];
    const auto until = Clock::now() + limit;
    do {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
      std::size_t n = 0;
      ec = run([&](auto done) {
        stream.async_read_some(asio::buffer(buf), [&n, done](asio::error_code e, std::size_t k) mutable {
          n = k;
          done(e);
        });
      }, std::max(left, 1ms));
      got.append(buf, n);
    } while (!ec && (until_text.empty() || got.find(until_text) == std::string::npos));
    return got;
  }

  template <class Op>
  asio::error_code run(Op start, std::chrono::milliseconds limit) {
    std::optional<asio::error_code> result;
    start([&result](asio::error_code ec, auto&&...) { result = ec; });
    return wait(result, limit);
  }
  // Runs the started operation until it sets `result` or `limit` passes (timed_out: the
  // connection is closed).
  asio::error_code wait(const std::optional<asio::error_code>& result, std::chrono::milliseconds limit) {
    io.restart();
    io.run_for(limit);
    if (result) return *result;
    asio::error_code ignored;
    stream.next_layer().close(ignored);
    io.restart();
    io.run();
    return asio::error::timed_out;
  }

  asio::error_code connect(std::uint16_t port, const char* from, std::chrono::milliseconds limit) {
    asio::error_code ec;
    stream.next_layer().open(asio::ip::tcp::v4(), ec);
    if (!ec) stream.next_layer().bind({asio::ip::make_address(from), 0}, ec);
    if (!ec) stream.next_layer().set_option(asio::ip::tcp::no_delay(true), ec);
    if (ec) return ec;
    const asio::ip::tcp::endpoint to{asio::ip::make_address("127.0.0.1"), port};
    return run([&](auto done) { stream.next_layer().async_connect(to, done); }, limit);
  }

  std::optional<asio::error_code> handshake_result;

  asio::io_context io;
  asio::ssl::context tls{asio::ssl::context::tls_client};
  asio::ssl::stream<asio::ip::tcp::socket> stream{io, tls};
};

struct ServiceTest : ::testing::Test {
  ServiceTest() {
    auto [queue, receiver] = ipc::handoff_queue();
    requests.emplace(std::move(receiver));
    inbox = ipc::AppInbox{.queue = queue, .wake = [this] { ++woken; }};
    app = std::thread([this] {
      while (!quit) {
        auto h = requests->recv_for(50ms);
        if (!h || !h->answer) continue;
        std::this_thread::sleep_for(app_delay.load());
        std::move(*h->answer).send(h->request.query ? list_text : R"({"done":[],"skipped":[]})");
      }
    });
  }
  ~ServiceTest() override {
    server.reset();
    quit = true;
    app.join();
  }

  void start(remote::ServiceLimits limits = fast_limits(), std::string listen = "127.0.0.1") {
    server = remote::RemoteServer::create(runtime, folder, remote::ServiceLinks{.inbox = inbox, .texts = {}, .on_change = {}},
                                          limits);
    server->apply_settings(remote::RemoteSettings{.listen = std::move(listen), .hosts = {"phone.example"}, .port = 0, .on = true});
    const auto status = server->status();
    ASSERT_EQ(status.kind, remote::ServerStatus::Kind::listening) << status.message;
    const auto& a = status.addresses.front();
    port = static_cast<std::uint16_t>(std::stoi(a.substr(a.rfind(':') + 1)));
    pem = folder / "cert.pem";
    ASSERT_EQ(fixture::run_child({"/usr/bin/openssl", "x509", "-inform", "DER", "-in", (folder / "cert.der").string(), "-out",
                                  pem.string()},
                                 folder / "openssl.txt", ""),
              0);
  }

  // curl's whole output (-i: head and body), with the certificate trusted.
  std::string curl(std::vector<std::string> args) {
    const auto out = folder / "curl.txt";
    std::vector<std::string> argv{"/usr/bin/curl", "-s", "-S", "-i", "--max-time", "10", "--cacert", pem.string(),
                                  "--noproxy", "*"};
    argv.insert(argv.end(), args.begin(), args.end());
    fixture::run_child(argv, out, "");
    return fixture::read_text_file(out);
  }
  std::string url(std::string_view path) { return "https://127.0.0.1:" + std::to_string(port) + std::string(path); }
  std::string bearer() { return "Authorization: Bearer " + token; }

  void pair() {
    const auto code = server->new_pairing_code();
    const auto out = curl({"-H", "Content-Type: application/json", "--data", R"({"code":")" + code + R"(","name":"Phone"})",
                           url("/api/pair")});
    ASSERT_NE(out.find("HTTP/1.1 200"), std::string::npos) << out;
    token = nlohmann::json::parse(out.substr(out.find("\r\n\r\n") + 4))["token"];
  }

  rt::Runtime runtime{rt::Runtime::Options{.workers = 2, .blocking_threads = 4}};
  fixture::TempFolder temp{"remote-service"};  // removed once the service has stopped
  fs::path folder = temp.path() / "remote";
  std::optional<ipc::HandOffReceiver> requests;
  std::optional<ipc::AppInbox> inbox;
  std::atomic<bool> quit{false};
  std::atomic<std::chrono::milliseconds> app_delay{0ms};  // how long the application takes to answer
  std::atomic<int> woken{0};  // requests handed to the application
  std::string list_text = R"({"downloads":[]})";  // the application's list; set before the request is sent
  std::thread app;
  std::shared_ptr<remote::RemoteServer> server;
  std::uint16_t port = 0;
  fs::path pem;
  std::string token;
};

TEST_F(ServiceTest, StatusAndAddresses) {
  server = remote::RemoteServer::create(runtime, folder, {}, fast_limits());
  EXPECT_EQ(server->status().kind, remote::ServerStatus::Kind::off);
  server->apply_settings({});
  EXPECT_EQ(server->status().kind, remote::ServerStatus::Kind::off);
  EXPECT_EQ(server->generation(), 1U);
  server->apply_settings({});
  EXPECT_EQ(server->generation(), 1U);
  server->apply_settings({.listen = "0.0.0.0", .hosts = {}, .port = 0, .on = true});
  EXPECT_EQ(server->status().kind, remote::ServerStatus::Kind::no_address);
  EXPECT_TRUE(server->listen_addresses().empty());
  server->apply_settings({.listen = "[::1]", .hosts = {}, .port = 0, .on = true});
  ASSERT_EQ(server->status().kind, remote::ServerStatus::Kind::listening);
  EXPECT_TRUE(server->listen_addresses().front().starts_with("https://[::1]:"));
  EXPECT_EQ(server->certificate_fingerprint()->size(), 95U);

  // The port held by another socket.
  const auto taken = fixture::free_loopback_port();
  struct Fd {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ~Fd() { ::close(fd); }
  } probe;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(taken);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(probe.fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(probe.fd, 1), 0);
  server->apply_settings({.listen = "127.0.0.1", .hosts = {}, .port = taken, .on = true});
  EXPECT_EQ(server->status(), (remote::ServerStatus{.kind = remote::ServerStatus::Kind::port_in_use, .addresses = {}, .port = taken, .message = {}}));
  const auto fingerprint = server->certificate_fingerprint();
  server->apply_settings({});
  EXPECT_EQ(server->certificate_fingerprint(), fingerprint);
}

TEST_F(ServiceTest, PlainHttpRedirectAndRefusal) {
  // What a plain head is answered, not the time limits, is under test (a head that never ends is
  // cut in SlowClientsAreCutAndOthersServed): a head sent a byte at a time on a busy machine may
  // take longer than the short limits of the timing tests.
  auto limits = fast_limits();
  limits.first_byte = limits.handshake = limits.head = limits.request = limits.idle = 10s;
  start(limits);
  struct Case {
    const char* name;
    std::string request;
    std::string want;
  } cases[] = {
      {"redirect keeps the host, not the path or port", "GET /app.js HTTP/1.1\r\nHost: 192.168.1.20:8463\r\n\r\n",
       "HTTP/1.1 301 Moved Permanently\r\nLocation: https://192.168.1.20:" + std::to_string(port) +
           "/\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"},
      {"bracketed address", "GET / HTTP/1.1\r\n  HOST  : [fe80::1]:9000\r\n\r\n",
       "HTTP/1.1 301 Moved Permanently\r\nLocation: https://[fe80::1]:" + std::to_string(port) +
           "/\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"},
      {"no host", "GET / HTTP/1.1\r\nX-Host: localhost\r\n\r\n", "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"},
      {"foreign host", "GET / HTTP/1.1\r\nHost: evil.example\r\n\r\n",
       "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"},
      {"two hosts", "GET / HTTP/1.1\r\nHost: localhost\r\nHost: evil.example\r\n\r\n",
       "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"},
      {"head cut at 8192 bytes", "GET / HTTP/1.1\r\nHost: Phone.Example\r\nX: " + std::string(9000, 'a'),
       "HTTP/1.1 301 Moved Permanently\r\nLocation: https://Phone.Example:" + std::to_string(port) +
           "/\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawClient client(port);
    client.send(c.request);
    const auto got = client.read_all(20s);
    EXPECT_TRUE(got.closed);
    EXPECT_EQ(got.bytes, c.want);
  }
  EXPECT_EQ(cases[2].want.size(), 66U);

  // A head that arrives one byte at a time, in many reads, within the limit is answered.
  RawClient trickle(port);
  const int one = 1;
  ::setsockopt(trickle.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  for (const char c : std::string("GET / HTTP/1.1\r\nHost: localhost\r\n\r\n")) {
    trickle.send(std::string_view(&c, 1));
    std::this_thread::sleep_for(2ms);
  }
  EXPECT_TRUE(trickle.read_all(20s).bytes.starts_with("HTTP/1.1 301 Moved Permanently\r\nLocation: https://localhost:"));
}

TEST_F(ServiceTest, RoutesOverHttpsWithCurl) {
  // The routes, not the time limits, are under test: a 10 MiB upload on a busy machine may pause
  // longer than the short idle limit of the timing tests.
  auto limits = fast_limits();
  limits.first_byte = limits.handshake = limits.head = limits.idle = 10s;
  limits.answer = 10s;
  start(limits);
  auto out = curl({url("/")});
  EXPECT_NE(out.find("HTTP/1.1 200"), std::string::npos) << out;
  for (const auto* h : {"content-security-policy: default-src 'none'", "x-content-type-options: nosniff", "x-frame-options: DENY",
                        "referrer-policy: no-referrer", "cache-control: no-store", "cross-origin-opener-policy: same-origin",
                        "cross-origin-resource-policy: same-origin", "content-type: text/html; charset=utf-8"})
    EXPECT_NE(out.find(h), std::string::npos) << h;
  out = curl({"-I", url("/app.js")});
  EXPECT_NE(out.find("HTTP/1.1 200"), std::string::npos);
  EXPECT_NE(out.find("content-length: "), std::string::npos);
  EXPECT_NE(curl({"-X", "POST", url("/")}).find("allow: GET,HEAD"), std::string::npos);
  EXPECT_NE(curl({url("/favicon.ico")}).find("HTTP/1.1 404"), std::string::npos);
  EXPECT_NE(curl({"-H", "Host: evil.example", url("/")}).find("HTTP/1.1 421"), std::string::npos);
  EXPECT_NE(curl({"-H", "Origin: https://evil.example", url("/api/texts")}).find("HTTP/1.1 403"), std::string::npos);

  // Pairing by code: a wrong code, then too soon, then the right one.
  const auto code = server->new_pairing_code();
  out = curl({"-H", "Content-Type: application/json", "--data", R"({"code":"00000000x"})", url("/api/pair")});
  if (code != "00000000") {
    EXPECT_NE(out.find(R"({"code":"wrong-code","error":"wrong code","left":4})"), std::string::npos) << out;
  }
  out = curl({"-H", "Content-Type: application/json", "--data", R"({"code":"1"})", url("/api/pair")});
  EXPECT_NE(out.find("HTTP/1.1 429"), std::string::npos) << out;
  std::this_thread::sleep_for(1100ms);  // the spacing of tries is the behaviour under test
  out = curl({"-H", "Content-Type: application/json", "--data",
              R"({"code":")" + code.substr(0, 4) + " " + code.substr(4) + R"(","name":"Phone"})", url("/api/pair")});
  ASSERT_NE(out.find("HTTP/1.1 200"), std::string::npos) << out;
  token = nlohmann::json::parse(out.substr(out.find("\r\n\r\n") + 4))["token"];
  EXPECT_EQ(server->paired_devices().size(), 1U);
  EXPECT_EQ(server->pairing_status().paired_name, "Phone");

  EXPECT_NE(curl({url("/api/list")}).find("HTTP/1.1 401"), std::string::npos);
  EXPECT_NE(curl({"-H", bearer(), url("/api/list")}).find(R"({"downloads":[]})"), std::string::npos);
  out = curl({"-H", bearer(), "-H", "Content-Type: application/json", "--data", R"({"action":"pause","ids":[1]})", url("/api/act")});
  EXPECT_NE(out.find(R"({"done":[],"skipped":[]})"), std::string::npos) << out;

  // The two body limits.
  const auto big = folder / "big.bin";
  fixture::write_text_file(big, "d" + std::string(65535, ' '));
  out = curl({"-H", bearer(), "-H", "Content-Type: application/json", "--data-binary", "@" + big.string(), url("/api/add")});
  EXPECT_NE(out.find("HTTP/1.1 400"), std::string::npos);  // read in full: not JSON
  fixture::write_text_file(big, "d" + std::string(65536, ' '));
  out = curl({"-H", bearer(), "-H", "Content-Type: application/json", "--data-binary", "@" + big.string(), url("/api/add")});
  EXPECT_NE(out.find("HTTP/1.1 413"), std::string::npos) << out.substr(0, 200);
  fixture::write_text_file(big, "d" + std::string(10 * 1024 * 1024 - 1, 'e'));
  out = curl({"-H", bearer(), "--data-binary", "@" + big.string(), url("/api/torrent")});
  EXPECT_NE(out.find("HTTP/1.1 200"), std::string::npos) << out.substr(0, 200);
  fixture::write_text_file(big, "d" + std::string(10 * 1024 * 1024, 'e'));
  out = curl({"-H", bearer(), "--data-binary", "@" + big.string(), url("/api/torrent")});
  EXPECT_NE(out.find("HTTP/1.1 413"), std::string::npos) << out.substr(0, 200);

  EXPECT_NE(curl({"-H", bearer(), "-X", "POST", url("/api/forget")}).find("HTTP/1.1 204"), std::string::npos);
  EXPECT_NE(curl({"-H", bearer(), url("/api/list")}).find("HTTP/1.1 401"), std::string::npos);
  EXPECT_TRUE(server->paired_devices().empty());
}

TEST_F(ServiceTest, OnlyModernTls) {
  start();
  const auto out = folder / "tls.txt";
  const auto target = "127.0.0.1:" + std::to_string(port);
  EXPECT_NE(fixture::run_child({"/usr/bin/openssl", "s_client", "-connect", target, "-tls1_1"}, out, ""), 0);
  EXPECT_NE(fixture::run_child({"/usr/bin/openssl", "s_client", "-connect", target, "-tls1_2", "-cipher", "AES128-SHA"}, out, ""), 0);
  EXPECT_NE(fixture::run_child({"/usr/bin/openssl", "s_client", "-connect", target, "-tls1_2", "-cipher", "ECDHE-ECDSA-AES128-SHA"}, out, ""), 0);
  EXPECT_EQ(fixture::run_child({"/usr/bin/openssl", "s_client", "-connect", target, "-tls1_2", "-alpn", "h2"}, out, ""), 0);
  EXPECT_NE(fixture::read_text_file(out).find("No ALPN negotiated"), std::string::npos);
  EXPECT_EQ(fixture::run_child({"/usr/bin/openssl", "s_client", "-connect", target, "-tls1_3"}, out, ""), 0);

  const auto sslscan = fixture::find_program("/usr/bin/sslscan", "sslscan");
  if (!sslscan) GTEST_SKIP() << "sslscan is not installed";
  fixture::run_child({sslscan->string(), "--no-colour", target}, out, "");
  const auto scan = fixture::read_text_file(out);
  for (const auto* off : {"TLSv1.0   enabled", "TLSv1.1   enabled", "SSLv3     enabled", "SSLv2     enabled"})
    EXPECT_EQ(scan.find(off), std::string::npos) << off << "\n" << scan;
  for (const auto* on : {"TLSv1.2   enabled", "TLSv1.3   enabled"}) EXPECT_NE(scan.find(on), std::string::npos) << on;
  std::istringstream lines(scan);
  std::string line;
  int accepted = 0;
  while (std::getline(lines, line)) {
    if (!line.starts_with("Preferred") && !line.starts_with("Accepted")) continue;
    ++accepted;
    const bool aead = line.find("GCM") != std::string::npos || line.find("CHACHA20") != std::string::npos;
    const bool ecdhe = line.find("TLSv1.3") != std::string::npos || line.find("ECDHE") != std::string::npos;
    EXPECT_TRUE(aead && ecdhe) << line;
  }
  EXPECT_GT(accepted, 0);
}

TEST_F(ServiceTest, SlowClientsAreCutAndOthersServed) {
  start();
  struct Case {
    const char* name;
    std::string sent;
  } cases[] = {
      {"nothing sent", ""},
      {"handshake stalls", std::string("\x16\x03\x01\x00\xff\x01", 6)},
      {"plain head never ends", "GET / HTTP/1.1\r\nHost: localhost\r\n"},
  };
  std::vector<std::unique_ptr<RawClient>> slow;
  for (const auto& c : cases) {
    slow.push_back(std::make_unique<RawClient>(port));
    slow.back()->send(c.sent);
  }
  // Three of the four places are held; another client is served meanwhile.
  EXPECT_NE(curl({url("/app.css")}).find("HTTP/1.1 200"), std::string::npos);
  for (std::size_t i = 0; i < slow.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const auto got = slow[i]->read_all(5s);
    EXPECT_TRUE(got.closed);
    EXPECT_EQ(got.bytes, "");
  }
}

TEST_F(ServiceTest, ConnectionCapAndIdleClose) {
  start();
  std::vector<std::unique_ptr<RawClient>> held;
  auto limits = fast_limits();
  for (std::size_t i = 0; i < limits.connections; ++i) {
    held.push_back(std::make_unique<RawClient>(port));
    held.back()->send("G");  // classified as plain HTTP, waiting for its head
  }
  RawClient extra(port);  // in the listen queue, not accepted while the four are open
  extra.send("GET / HTTP/1.1\r\nHost: localhost\r\n\r\n");
  const auto start = Clock::now();
  const auto got = extra.read_all(5s);
  EXPECT_TRUE(got.bytes.starts_with("HTTP/1.1 301")) << got.bytes;
  EXPECT_GE(Clock::now() - start, 300ms);  // only after the held ones were cut (400 ms head limit)

}

TEST_F(ServiceTest, ManySlowTlsClientsPassTheHandOverQueue) {
  auto limits = fast_limits();
  limits.connections = 12;
  limits.heads_per_address = 12;
  limits.hand_over_places = 2;
  // Long enough that no client is cut for idling while the twelve handshakes go through on a loaded
  // machine (a cut one frees a place, and the plain visitor below would be answered early).
  limits.idle = 15000ms;
  start(limits);
  // Twelve clients finish their handshakes at once through a queue of two places; each then sends
  // its request in two halves, all of them interleaved, and each gets its answer.
  std::vector<std::unique_ptr<TlsClient>> clients(limits.connections);
  {
    std::vector<std::thread> openers;
    for (auto& c : clients) openers.emplace_back([&] { c = std::make_unique<TlsClient>(port, pem); });
    for (auto& t : openers) t.join();
  }
  const std::string request = "GET /app.css HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";
  const auto half = request.size() / 2;
  for (auto& c : clients) asio::write(c->stream, asio::buffer(request.substr(0, half)));
  // All places under the cap are held by served connections: a plain visitor waits in the listen
  // queue until the answered ones close.
  RawClient extra(port);
  extra.send("GET / HTTP/1.1\r\nHost: localhost\r\n\r\n");
  EXPECT_EQ(extra.read_all(200ms).bytes, "");
  for (auto& c : clients) asio::write(c->stream, asio::buffer(request.substr(half)));
  for (std::size_t i = 0; i < clients.size(); ++i) {
    SCOPED_TRACE(i);
    std::string got;
    char buf[4096];
    asio::error_code ec;
    while (!ec) {
      const auto n = clients[i]->stream.read_some(asio::buffer(buf), ec);
      got.append(buf, n);
    }
    EXPECT_TRUE(got.starts_with("HTTP/1.1 200")) << got.substr(0, 200);
  }
  clients.clear();
  EXPECT_TRUE(extra.read_all(5s).bytes.starts_with("HTTP/1.1 301"));
}

TEST_F(ServiceTest, IdleTlsConnectionIsClosedActiveOneKept) {
  start();
  TlsClient client(port, pem);
  auto& stream = client.stream;
  auto head_request = [&] {
    const std::string request = "HEAD /app.css HTTP/1.1\r\nHost: localhost\r\n\r\n";
    asio::write(stream, asio::buffer(request));
    std::string got;
    char buf[2048];
    while (got.find("\r\n\r\n") == std::string::npos) {
      asio::error_code ec;
      const auto n = stream.read_some(asio::buffer(buf), ec);
      if (ec) return got + "<" + ec.message() + ">";
      got.append(buf, n);
    }
    return got;
  };
  // Requests 400 ms apart keep a 600 ms idle limit from closing the connection.
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(head_request().starts_with("HTTP/1.1 200")) << i;
    std::this_thread::sleep_for(400ms);
  }
  const auto began = Clock::now();
  char buf[16];
  asio::error_code ec;
  stream.read_some(asio::buffer(buf), ec);
  EXPECT_TRUE(ec);
  EXPECT_LT(Clock::now() - began, 3s);
}

TEST_F(ServiceTest, SlowAnswerOutlastsTheIdleLimit) {
  start();
  ASSERT_NO_FATAL_FAILURE(pair());
  app_delay = 1000ms;  // past the 600 ms idle limit, within the 2 s answer limit
  const auto out = curl({"-H", bearer(), url("/api/list")});
  EXPECT_NE(out.find(R"({"downloads":[]})"), std::string::npos) << out;
}

// A client that reads a large answer slowly keeps its connection while bytes flow, however long
// the whole answer takes.
TEST_F(ServiceTest, SlowReaderGetsAWholeLargeAnswer) {
  auto limits = fast_limits();
  limits.idle = 1s;  // longer than the socket takes to want more after a pause of its reader
  start(limits);
  ASSERT_NO_FATAL_FAILURE(pair());
  list_text = R"({"downloads":[{"file":")" + std::string(16 * 1024 * 1024, 'x') + R"("}]})";
  TlsClient client(port, pem, 64 * 1024);
  const std::string request = "GET /api/list HTTP/1.1\r\nHost: localhost\r\n" + bearer() + "\r\nConnection: close\r\n\r\n";
  asio::write(client.stream, asio::buffer(request));
  const auto began = Clock::now();
  std::string got;
  std::vector<char> buf(16384);
  asio::error_code ec;
  while (!ec) {
    // 512 KiB, then a pause shorter than the idle limit: about 5 MB a second.
    for (std::size_t taken = 0; taken < 512 * 1024 && !ec;) {
      const auto n = client.stream.read_some(asio::buffer(buf), ec);
      got.append(buf.data(), n);
      taken += n;
    }
    std::this_thread::sleep_for(100ms);
  }
  const auto took = Clock::now() - began;
  const auto body = got.find("\r\n\r\n");
  ASSERT_TRUE(got.starts_with("HTTP/1.1 200")) << got.substr(0, 200);
  EXPECT_EQ(got.size() - body - 4, list_text.size()) << ec.message();
  EXPECT_GT(took, 2 * limits.idle) << "the answer never outlasted the idle limit";
}

// Connections that hold a place without sending a request give way: silent ones after their
// handshake to a newcomer when the places run out, those that send their head slowly at the
// request limit, and one address holds only its own share of the places.
TEST_F(ServiceTest, IdleAndSlowConnectionsDoNotLockOthersOut) {
  auto limits = fast_limits();
  limits.connections = 6;
  limits.per_address = 3;
  limits.head = 5s;
  limits.request = 1500ms;
  limits.idle = 10s;
  start(limits);
  ASSERT_NO_FATAL_FAILURE(pair());
  {
    SCOPED_TRACE("silent after the handshake");
    const auto began = Clock::now();
    std::vector<std::unique_ptr<TlsClient>> silent;
    for (const char* from : {"127.0.0.2", "127.0.0.3"})
      for (int i = 0; i < 3; ++i) silent.push_back(std::make_unique<TlsClient>(port, pem, 0, from));
    EXPECT_NE(curl({url("/app.css")}).find("HTTP/1.1 200"), std::string::npos);
    EXPECT_LT(Clock::now() - began, limits.request) << "served only once the silent ones were cut";
  }
  {
    SCOPED_TRACE("a header byte at a time");
    TlsClient slow(port, pem);
    const std::string head = "GET /app.css HTTP/1.1\r\nHost: localhost\r\n";
    const auto began = Clock::now();
    asio::error_code ec;
    char byte = 0;
    for (std::size_t i = 0; i < head.size() && !ec; ++i) {
      asio::write(slow.stream, asio::buffer(head.substr(i, 1)), ec);
      std::this_thread::sleep_for(100ms);
    }
    if (!ec) slow.stream.read_some(asio::buffer(&byte, 1), ec);
    EXPECT_TRUE(ec);
    EXPECT_LT(Clock::now() - began, 3s) << "kept open by the bytes that came";
  }
  {
    SCOPED_TRACE("one address beyond its share");
    app_delay = 1500ms;
    woken = 0;
    const std::string request = "GET /api/list HTTP/1.1\r\nHost: localhost\r\n" + bearer() + "\r\n\r\n";
    std::vector<std::unique_ptr<TlsClient>> busy;
    for (int i = 0; i < 3; ++i) {
      busy.push_back(std::make_unique<TlsClient>(port, pem, 0, "127.0.0.2"));
      asio::write(busy.back()->stream, asio::buffer(request));
    }
    ASSERT_TRUE(wait_for([&] { return woken == 3; }, 3s));  // all three wait for their answers
    RawClient fourth(port, "127.0.0.2");
    fourth.send("GET / HTTP/1.1\r\nHost: localhost\r\n\r\n");
    const auto got = fourth.read_all(3s);
    EXPECT_TRUE(got.closed);
    EXPECT_EQ(got.bytes, "");
    EXPECT_LT(got.took, 1s);
    RawClient other(port, "127.0.0.3");
    other.send("GET / HTTP/1.1\r\nHost: localhost\r\n\r\n");
    EXPECT_TRUE(other.read_all(3s).bytes.starts_with("HTTP/1.1 301"));
  }
}

// An address at its share: its newcomer takes the place of its connection idle the longest, and
// one that has sent its request keeps its own.
TEST_F(ServiceTest, ANewcomerTakesThePlaceOfItsAddresssLongestIdleConnection) {
  auto limits = fast_limits();
  limits.connections = 8;
  limits.per_address = 2;
  limits.head = 5s;
  limits.request = 5s;
  limits.idle = 10s;
  start(limits);
  TlsClient oldest(port, pem, 0, "127.0.0.2");
  std::this_thread::sleep_for(150ms);  // longer idle than the other, and past the moment spared
  TlsClient busy(port, pem, 0, "127.0.0.2");
  const std::string request = "GET /app.css HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";
  asio::write(busy.stream, asio::buffer(request.substr(0, request.size() / 2)));
  RawClient newcomer(port, "127.0.0.2");
  newcomer.send("GET / HTTP/1.1\r\nHost: localhost\r\n\r\n");
  EXPECT_TRUE(newcomer.read_all(3s).bytes.starts_with("HTTP/1.1 301")) << "the newcomer was turned away";
  asio::write(busy.stream, asio::buffer(request.substr(request.size() / 2)));
  std::string got;
  char buf[4096];
  asio::error_code ec;
  while (!ec) got.append(buf, busy.stream.read_some(asio::buffer(buf), ec));
  EXPECT_TRUE(got.starts_with("HTTP/1.1 200")) << "the connection with a request begun lost its place";
  oldest.stream.read_some(asio::buffer(buf), ec);
  EXPECT_TRUE(ec == asio::error::eof || ec == asio::ssl::error::stream_truncated) << ec.message();
}

// Every place held by a paired device's connections, each at another step of a request; strangers
// who come then wait for a place, and each of the device's requests is answered.
TEST_F(ServiceTest, StrangersWaitWhileAPairedDeviceHoldsEveryPlace) {
  auto limits = fast_limits();
  // Nothing is cut for its time, and the strangers wait in the waiting room for as long.
  limits.first_byte = limits.handshake = limits.head = limits.request = limits.idle = 10s;
  limits.slow_head = 100ms;
  start(limits);
  ASSERT_NO_FATAL_FAILURE(pair());
  const std::string keep = "GET /api/list HTTP/1.1\r\nHost: localhost\r\n" + bearer() + "\r\n\r\n";
  const std::string request = "GET /api/list HTTP/1.1\r\nHost: localhost\r\n" + bearer() + "\r\nConnection: close\r\n\r\n";
  const auto half = request.size() / 2;
  struct Case {
    const char* name;
    std::function<asio::error_code(TimedTlsClient&)> begin;  // up to the step the connection waits at
    std::function<asio::error_code(TimedTlsClient&)> finish;  // the rest of its request
  } cases[] = {
      {"its handshake under way", [&](TimedTlsClient& t) { return t.begin_handshake(port, "127.0.0.1", 5s); },
       [&](TimedTlsClient& t) {
         const auto ec = t.finish_handshake(5s);
         return ec ? ec : t.send(request, 5s);
       }},
      {"its handshake done", [&](TimedTlsClient& t) { return t.open(port, "127.0.0.1", 5s); },
       [&](TimedTlsClient& t) { return t.send(request, 5s); }},
      {"half its request's head sent",
       [&](TimedTlsClient& t) {
         const auto ec = t.open(port, "127.0.0.1", 5s);
         return ec ? ec : t.send(request.substr(0, half), 5s);
       },
       [&](TimedTlsClient& t) { return t.send(request.substr(half), 5s); }},
      {"between two requests",
       [&](TimedTlsClient& t) {
         auto ec = t.open(port, "127.0.0.1", 5s);
         if (!ec) ec = t.send(keep, 5s);
         if (!ec) t.read_all(5s, ec, list_text);  // the first answer
         return ec;
       },
       [&](TimedTlsClient& t) { return t.send(request, 5s); }},
  };
  ASSERT_EQ(std::size(cases), limits.connections);
  std::vector<std::unique_ptr<TimedTlsClient>> device;
  for (const auto& c : cases) {
    device.push_back(std::make_unique<TimedTlsClient>(pem));
    const auto ec = c.begin(*device.back());
    ASSERT_FALSE(ec) << c.name << ": " << ec.message();
  }
  // Past the slow-head time and the moment an idle connection is spared.
  std::this_thread::sleep_for(150ms);
  std::vector<std::unique_ptr<RawClient>> strangers;
  for (const char* from : {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"}) {
    strangers.push_back(std::make_unique<RawClient>(port, from));
    strangers.back()->send("GET / HTTP/1.1\r\nHost: localhost\r\n\r\n");
  }
  EXPECT_EQ(strangers.front()->read_all(300ms).bytes, "") << "a stranger took a paired device's place";
  for (std::size_t i = 0; i < device.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    auto ec = cases[i].finish(*device[i]);
    EXPECT_FALSE(ec) << ec.message();
    const auto got = device[i]->read_all(5s, ec);
    EXPECT_TRUE(got.starts_with("HTTP/1.1 200")) << got.substr(0, 200) << " " << ec.message();
    EXPECT_NE(got.find(list_text), std::string::npos);
  }
  device.clear();
  for (auto& stranger : strangers) EXPECT_TRUE(stranger->read_all(5s).bytes.starts_with("HTTP/1.1 301"));
}

// Every place held by strangers' heads, none of them slow yet: the newcomer of a fresh address (one
// that holds no connection and had none turned away) takes the place of the head begun the longest
// ago at once, whether it is a paired device not known there yet or anyone; the newcomer of the
// address turned away waits for a place that comes free.
TEST_F(ServiceTest, AFreshAddressTakesAPlaceAtOnceAndOneTurnedAwayWaits) {
  auto limits = fast_limits();
  limits.first_byte = limits.handshake = limits.head = limits.request = limits.idle = 10s;
  limits.slow_head = 3s;
  limits.heads = limits.heads_per_address = 4;
  start(limits);
  const std::string half = "GET / HTTP/1.1\r\nHost: localhost\r\n";
  const std::string whole = half + "\r\n";
  std::vector<std::unique_ptr<RawClient>> heads;
  for (const char* from : {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"}) {
    heads.push_back(std::make_unique<RawClient>(port, from));
    heads.back()->send(half);
    std::this_thread::sleep_for(20ms);  // each begun after the one before
  }
  const auto began = Clock::now();
  RawClient fresh_head(port, "127.0.0.6");
  fresh_head.send(half);
  const auto oldest = heads.front()->read_all(2s);
  EXPECT_TRUE(oldest.closed && oldest.bytes.empty()) << "the oldest head kept its place: " << oldest.bytes;
  EXPECT_LT(Clock::now() - began, 2s);

  RawClient turned_away(port, "127.0.0.2");
  turned_away.send(whole);
  EXPECT_EQ(turned_away.read_all(1s).bytes, "") << "the turned-away address took a young head's place";
  RawClient fresh(port, "127.0.0.7");
  fresh.send(whole);
  const auto served = fresh.read_all(2s);
  EXPECT_TRUE(served.bytes.starts_with("HTTP/1.1 301")) << served.bytes;
  EXPECT_LT(Clock::now() - began, limits.slow_head) << "served only once a head was slow";
  // The place the fresh one leaves.
  EXPECT_TRUE(turned_away.read_all(5s).bytes.starts_with("HTTP/1.1 301"));
}

// The attackers run at the service's own priority on a thread or two, as a storm reaches a device
// from other computers: each of their connections costs them a few system calls, and they sleep
// until the service answers or closes one, or until one is due to connect again. At the lowest
// priority, on a busy machine, they were starved: their handshakes never ended, and the storm a
// test waited for never came.

// Raw attackers on one thread: groups of connections, each from its own loopback address, that
// send a few bytes (or none) and then nothing; each one the service closes connects again 300 ms
// later.
class RawFlood {
 public:
  struct Group {
    int connections;
    std::string sent;
    std::function<std::string(int)> address;  // of the connection's index
  };
  RawFlood(std::uint16_t port, std::vector<Group> groups) : port_(port) {
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    stop_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.u64 = kStopEvent;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, stop_fd_, &e);
    for (auto& g : groups)
      for (int i = 0; i < g.connections; ++i) {
        due_.push_back(sockets_.size());
        sockets_.push_back(Socket{-1, g.address(i), g.sent, Clock::now()});
      }
    thread_ = std::thread([this] { run(); });
  }
  ~RawFlood() {
    const std::uint64_t one = 1;
    (void)::write(stop_fd_, &one, sizeof one);
    thread_.join();
    for (auto& s : sockets_)
      if (s.fd >= 0) ::close(s.fd);
    ::close(stop_fd_);
    ::close(epoll_);
  }
  std::atomic<int> connects{0};
  std::atomic<int> cuts{0};

 private:
  static constexpr std::uint64_t kStopEvent = ~std::uint64_t{0};
  struct Socket {
    int fd;
    std::string from;
    std::string sent;
    Clock::time_point again;
  };
  void open(std::size_t i) {
    auto& s = sockets_[i];
    s.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, s.from.c_str(), &local.sin_addr);
    (void)::bind(s.fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port_);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    (void)::connect(s.fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
    epoll_event e{};
    e.events = EPOLLOUT | EPOLLIN | EPOLLRDHUP;
    e.data.u64 = i;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, s.fd, &e);
    ++connects;
  }
  void run() {
    std::vector<epoll_event> events(256);
    for (;;) {
      // The closed sockets wait in the order they were closed, each for the same time.
      const auto now = Clock::now();
      while (!due_.empty() && sockets_[due_.front()].again <= now) {
        open(due_.front());
        due_.pop_front();
      }
      int wait = -1;
      if (!due_.empty())
        wait = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(sockets_[due_.front()].again - now).count());
      const int n = ::epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), wait);
      for (int k = 0; k < n; ++k) {
        if (events[k].data.u64 == kStopEvent) return;
        auto& s = sockets_[events[k].data.u64];
        if (s.fd < 0) continue;
        char buf[512];
        if ((events[k].events & EPOLLOUT) && !(events[k].events & (EPOLLERR | EPOLLHUP))) {
          if (!s.sent.empty()) (void)::send(s.fd, s.sent.data(), s.sent.size(), MSG_NOSIGNAL);
          epoll_event e{};
          e.events = EPOLLIN | EPOLLRDHUP;
          e.data.u64 = events[k].data.u64;
          ::epoll_ctl(epoll_, EPOLL_CTL_MOD, s.fd, &e);
          continue;
        }
        if (events[k].events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) {
          const auto got = ::recv(s.fd, buf, sizeof buf, 0);
          if (got > 0) continue;
          ::close(s.fd);
          s.fd = -1;
          s.again = Clock::now() + 300ms;
          due_.push_back(events[k].data.u64);
          ++cuts;
        }
      }
    }
  }
  std::uint16_t port_;
  int epoll_ = -1;
  int stop_fd_ = -1;
  std::vector<Socket> sockets_;
  std::deque<std::size_t> due_;  // closed sockets, the first to connect again first
  std::thread thread_;
};

// TLS attackers on one thread, one connection from each of `attackers` loopback addresses (an
// address may be given more than once): each shakes hands, then sends a request's head a byte every
// 100 ms that never ends; one the service closes connects again 300 ms later.
class TrickleFlood {
 public:
  TrickleFlood(std::uint16_t port, int attackers, const std::function<std::string(int)>& address) : port_(port) {
    tls_.set_verify_mode(asio::ssl::verify_none);
    for (int i = 0; i < attackers; ++i) asio::co_spawn(io_, attacker(address(i)), asio::detached);
    thread_ = std::thread([this] { io_.run(); });
  }
  ~TrickleFlood() {
    io_.stop();
    thread_.join();
  }
  std::atomic<int> heads{0};  // handshakes done, heads begun
  std::atomic<int> cuts{0};

 private:
  using Stream = asio::ssl::stream<asio::ip::tcp::socket>;
  // What the service sends after the handshake (its session tickets) is read and dropped; its close
  // ends the head at once, and wakes the writer from its pause.
  struct Head {
    bool cut = false;   // by the service
    bool over = false;  // the attacker closed it
  };
  static asio::awaitable<void> reader(std::shared_ptr<Stream> slow, std::shared_ptr<Head> head, asio::steady_timer& pause) {
    char buf[512];
    for (;;) {
      auto [ec, n] = co_await slow->async_read_some(asio::buffer(buf), kAwait);
      if (ec) break;
    }
    head->cut = true;
    if (!head->over) pause.cancel();
  }
  asio::awaitable<void> attacker(std::string from) {
    const std::string head = "GET /app.css HTTP/1.1\r\nHost: localhost\r\nX-Padding: ";
    asio::steady_timer pause(io_);
    for (;;) {
      auto slow = std::make_shared<Stream>(io_, tls_);
      asio::error_code ec;
      slow->next_layer().open(asio::ip::tcp::v4(), ec);
      if (!ec) slow->next_layer().bind({asio::ip::make_address(from), 0}, ec);
      if (!ec) slow->next_layer().set_option(asio::ip::tcp::no_delay(true), ec);
      if (!ec) std::tie(ec) = co_await slow->next_layer().async_connect({asio::ip::make_address("127.0.0.1"), port_}, kAwait);
      if (!ec) std::tie(ec) = co_await slow->async_handshake(asio::ssl::stream_base::client, kAwait);
      if (!ec) {
        ++heads;
        auto sending = std::make_shared<Head>();
        asio::co_spawn(io_, reader(slow, sending, pause), asio::detached);
        for (std::size_t k = 0; !ec && !sending->cut; ++k) {
          const char byte = k < head.size() ? head[k] : 'a';
          std::tie(ec, std::ignore) = co_await asio::async_write(*slow, asio::buffer(&byte, 1), kAwait);
          pause.expires_after(100ms);
          if (!ec && !sending->cut) co_await pause.async_wait(kAwait);
        }
        sending->over = true;
      }
      asio::error_code ignored;
      slow->next_layer().close(ignored);  // the reader ends with it
      ++cuts;
      pause.expires_after(300ms);
      co_await pause.async_wait(kAwait);
    }
  }
  static constexpr auto kAwait = asio::experimental::as_tuple(asio::use_awaitable);
  std::uint16_t port_;
  asio::ssl::context tls_{asio::ssl::context::tls_client};  // outlives the attackers' streams
  asio::io_context io_;
  std::thread thread_;
};

// A paired device's requests in a storm: each on a connection of its own (a handshake, a request,
// the whole answer), one after another, every other one from the address it paired from and the
// others each from an address it never came from (a phone given a new address, or one the service
// has not seen since it started): there the service knows it by its token only. How long each took.
std::vector<Clock::duration> paired_requests(ServiceTest& t, int rounds) {
  const std::string request = "GET /api/list HTTP/1.1\r\nHost: localhost\r\n" + t.bearer() + "\r\nConnection: close\r\n\r\n";
  std::vector<Clock::duration> took;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(round);
    const auto began = Clock::now();
    TimedTlsClient paired(t.pem);
    const std::string from = round % 2 == 0 ? "127.0.0.1" : "127.0.9." + std::to_string(2 + round);
    auto ec = paired.open(t.port, from.c_str(), 10s);
    EXPECT_FALSE(ec) << "the paired device's connection failed: " << ec.message();
    if (!ec) ec = paired.send(request, 10s);
    EXPECT_FALSE(ec) << ec.message();
    const auto got = paired.read_all(10s, ec);
    took.push_back(Clock::now() - began);
    EXPECT_TRUE(got.starts_with("HTTP/1.1 200")) << got.substr(0, 200) << " " << ec.message();
    EXPECT_TRUE(got.ends_with(t.list_text)) << "the answer was cut: " << got.size() << " bytes, " << ec.message();
  }
  return took;
}

// A paired device is served as if the service were quiet: the median request under 0.2 s, the
// slowest under 0.5 s.
void expect_served_soon(std::vector<Clock::duration> took) {
  std::sort(took.begin(), took.end());
  const auto ms = [](Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
  std::string all;
  for (const auto d : took) all += std::to_string(ms(d)) + " ";
  EXPECT_LT(ms(took[took.size() / 2]), 200) << "the median request; all, in ms: " << all;
  EXPECT_LT(ms(took.back()), 500) << "the slowest request; all, in ms: " << all;
  std::printf("%s: paired requests: median %lld ms, slowest %lld ms\n", ::testing::UnitTest::GetInstance()->current_test_info()->name(),
              static_cast<long long>(ms(took[took.size() / 2])), static_cast<long long>(ms(took.back())));
}

// A paired device beside attackers from many addresses: 500 connections from 250 addresses that
// send the first bytes of a ClientHello and stall, 1000 silent ones from 250 more, and TLS
// clients that send a request's head a byte at a time after their handshake (from many addresses
// and from one); every attacker connects again when it is cut. The paired device's requests are each answered, soon.
TEST_F(ServiceTest, StalledHandshakesAndSlowHeadsDoNotSlowAPairedDevice) {
  auto limits = fast_limits();
  limits.connections = 64;
  limits.per_address = 16;
  // Nothing is cut for its time during the test: only the places decide who is served.
  limits.first_byte = limits.handshake = limits.head = limits.request = limits.idle = 120s;
  limits.answer = 10s;
  start(limits);
  ASSERT_NO_FATAL_FAILURE(pair());

  auto address = [](int block) { return [block](int i) { return "127.0." + std::to_string(block) + "." + std::to_string(2 + i % 250); }; };
  RawFlood flood(port, {{500, std::string("\x16\x03\x01\x02\x00", 5), address(1)}, {1000, "", address(2)}});

  // Forty from addresses of their own, twenty from one address.
  TrickleFlood slow(port, 60, [&](int i) { return i < 40 ? address(3)(i) : address(4)(0); });
  // Every place is taken and the attackers are being turned away (more than the 128 places and
  // waiting places twice over).
  ASSERT_TRUE(wait_for([&] { return flood.cuts >= 300 && slow.heads >= 20; }, 60s))
      << flood.cuts << " cuts, " << slow.heads << " slow heads";

  expect_served_soon(paired_requests(*this, 20));
}

// The service as shipped, its time limits and places, against 300 addresses that each trickle a
// request's head after their handshake.
TEST_F(ServiceTest, HeadsTrickledFromThreeHundredAddressesDoNotSlowAPairedDevice) {
  remote::ServiceLimits limits;
  limits.watch_period = 200ms;
  start(limits);
  ASSERT_NO_FATAL_FAILURE(pair());
  list_text = R"({"downloads":[{"file":")" + std::string(256 * 1024, 'x') + R"("}]})";
  TrickleFlood flood(port, 300, [](int i) { return "127.0." + std::to_string(5 + i / 250) + "." + std::to_string(2 + i % 250); });
  // Every address has trickled, and more of them than the places are being turned away.
  ASSERT_TRUE(wait_for([&] { return flood.heads >= 300 && flood.cuts >= 300; }, 120s))
      << flood.heads << " heads, " << flood.cuts << " cuts";
  expect_served_soon(paired_requests(*this, 20));
}

// The same against 1,000 silent connections from 250 addresses.
TEST_F(ServiceTest, AThousandSilentConnectionsDoNotSlowAPairedDevice) {
  remote::ServiceLimits limits;
  limits.watch_period = 200ms;
  start(limits);
  ASSERT_NO_FATAL_FAILURE(pair());
  list_text = R"({"downloads":[{"file":")" + std::string(256 * 1024, 'x') + R"("}]})";
  RawFlood flood(port, {{1000, "", [](int i) { return "127.0.7." + std::to_string(2 + i % 250); }}});
  ASSERT_TRUE(wait_for([&] { return flood.connects >= 1000 && flood.cuts >= 1000; }, 120s))
      << flood.connects << " connects, " << flood.cuts << " cuts";
  expect_served_soon(paired_requests(*this, 20));
}

TEST_F(ServiceTest, OverSizeBodyIsRefusedWithoutAReset) {
  start();
  ASSERT_NO_FATAL_FAILURE(pair());
  // The whole request goes out before the answer is read: the server answers from the head with
  // most of the body still unread, and the client must get the answer and a clean end.
  TlsClient client(port, pem);
  const std::string body(256 * 1024, ' ');
  const std::string request = "POST /api/add HTTP/1.1\r\nHost: localhost\r\n" + bearer() +
                              "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                              "\r\n\r\n" + body;
  asio::error_code ec;
  asio::write(client.stream, asio::buffer(request), ec);
  ASSERT_FALSE(ec) << ec.message();
  client.stream.next_layer().shutdown(asio::ip::tcp::socket::shutdown_send, ec);
  std::string got;
  char buf[4096];
  for (;;) {
    const auto n = client.stream.read_some(asio::buffer(buf), ec);
    if (ec) break;
    got.append(buf, n);
  }
  EXPECT_TRUE(got.starts_with("HTTP/1.1 413")) << got;
  EXPECT_TRUE(ec == asio::error::eof || ec == asio::ssl::error::stream_truncated) << ec.message();
}

TEST_F(ServiceTest, StoppingClosesThePortAndIdleConnections) {
  start();
  RawClient idle(port);
  idle.send("");
  server->apply_settings({});
  EXPECT_EQ(server->status().kind, remote::ServerStatus::Kind::off);
  RawClient later(port);
  EXPECT_FALSE(later.connected);
}

}  // namespace

namespace {

int ip(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"/usr/sbin/ip"};
  if (!fs::exists(argv[0])) argv[0] = "/sbin/ip";
  argv.insert(argv.end(), args.begin(), args.end());
  return fixture::run_child(argv, fixture::make_temp_folder("remote-ip") / "out.txt", "");
}

// Runs inside a user and network namespace of its own (the test starts itself again there), where
// a veth pair stands for the computer's network adapter.
TEST(ServiceNamespace, ListenAddressesFollowTheAdapters) {
  if (std::getenv("ZD_REMOTE_IN_NETNS") == nullptr) {
    const auto folder = fixture::make_temp_folder("remote-netns");
    const auto unshare = fixture::find_program("/usr/bin/unshare", "unshare");
    if (!unshare || fixture::run_child({unshare->string(), "-rn", "true"}, folder / "probe.txt", "") != 0)
      GTEST_SKIP() << "no user network namespaces here";
    const auto self = fs::read_symlink("/proc/self/exe").string();
    const int rc = fixture::run_child({unshare->string(), "-rn", "/usr/bin/env", "ZD_REMOTE_IN_NETNS=1", self,
                                       "--gtest_filter=ServiceNamespace.*"},
                                      folder / "out.txt", "");
    EXPECT_EQ(rc, 0) << fixture::read_text_file(folder / "out.txt");
    return;
  }
  ASSERT_EQ(ip({"link", "add", "v0", "type", "veth", "peer", "name", "v1"}), 0);
  ASSERT_EQ(ip({"link", "set", "v0", "up"}), 0);
  ASSERT_EQ(ip({"link", "set", "v1", "up"}), 0);

  rt::Runtime runtime{rt::Runtime::Options{.workers = 2, .blocking_threads = 4}};
  const auto folder = fixture::make_temp_folder("remote-ns") / "remote";
  auto server = remote::RemoteServer::create(runtime, folder, {}, fast_limits());
  server->apply_settings({.listen = "", .hosts = {}, .port = 8463, .on = true});
  EXPECT_EQ(server->status().kind, remote::ServerStatus::Kind::no_address);

  ASSERT_EQ(ip({"addr", "add", "192.168.77.1/24", "dev", "v0"}), 0);
  EXPECT_TRUE(wait_for([&] { return server->status().kind == remote::ServerStatus::Kind::listening; }, 5s));
  EXPECT_EQ(server->listen_addresses(), (std::vector<std::string>{"https://192.168.77.1:8463/"}));
  ASSERT_EQ(ip({"addr", "add", "10.9.0.1/24", "dev", "v1"}), 0);
  EXPECT_TRUE(wait_for([&] { return server->listen_addresses().size() == 2; }, 5s));
  EXPECT_EQ(server->listen_addresses(), (std::vector<std::string>{"https://10.9.0.1:8463/", "https://192.168.77.1:8463/"}));

  // Another program holds the port on the one address named.
  auto other = remote::RemoteServer::create(runtime, fixture::make_temp_folder("remote-ns2"), {}, fast_limits());
  other->apply_settings({.listen = "v0", .hosts = {}, .port = 8463, .on = true});
  EXPECT_EQ(other->status().kind, remote::ServerStatus::Kind::port_in_use);
  EXPECT_EQ(other->status().port, 8463);
}

}  // namespace
