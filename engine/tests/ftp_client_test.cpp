// The FTP client against real servers (vsftpd, pure-ftpd) and a small scripted server for the
// faults they can't stage. Everything runs on 127.0.0.1.
#include "engine/ftp/connect.h"
#include "engine/ftp/control_connection.h"
#include "engine/ftp/file_time.h"
#include "engine/ftp/session_pool.h"
#include "engine/ftp/target.h"

#include "core/runtime.h"
#include "testing/ftp_servers.h"
#include "testing/pattern.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include <tuple>

namespace {

using download::DownloadError;
using download::NetKind;
using namespace std::chrono_literals;

constexpr std::uint64_t kFileSize = 300'000;
constexpr const char* kFileTime = "Tue, 02 Jan 2024 03:04:05 GMT";

std::vector<std::uint8_t> der_of(const std::filesystem::path& pem) {
  std::FILE* f = std::fopen(pem.c_str(), "r");
  if (f == nullptr) return {};
  X509* cert = PEM_read_X509(f, nullptr, nullptr, nullptr);
  std::fclose(f);
  if (cert == nullptr) return {};
  unsigned char* out = nullptr;
  const int n = i2d_X509(cert, &out);
  std::vector<std::uint8_t> der(out, out + std::max(n, 0));
  OPENSSL_free(out);
  X509_free(cert);
  return der;
}

void set_file_time(const std::filesystem::path& file) {
  using namespace std::chrono;
  const sys_seconds when = sys_days(year{2024} / January / 2) + hours(3) + minutes(4) + seconds(5);
  std::filesystem::last_write_time(file, file_clock::from_sys(when));
}

// The address's target. The URL parser reads no "ftpes" yet, so such addresses are read as "ftp"
// and then marked for the AUTH TLS upgrade.
std::shared_ptr<ftp::FtpTarget> target_for(std::string text, const std::filesystem::path& ca,
                                           download::DownloadOptions options = download::default_options()) {
  const bool explicit_tls = text.starts_with("ftpes://");
  if (explicit_tls) text.replace(0, 5, "ftp");
  std::vector<std::vector<std::uint8_t>> roots;
  if (!ca.empty()) roots.push_back(der_of(ca));
  const auto address = url::Url::parse(text);
  if (!address) return nullptr;
  auto target = ftp::parse_address(*address, {}, options, roots);
  if (!target) return nullptr;
  if (explicit_tls) {
    (*target)->security = ftp::FtpSecurity::Explicit;
    (*target)->tls = *net::tls_settings(roots);
  }
  return *target;
}

struct FtpFetched {
  std::uint64_t size = 0;
  std::optional<ftp::FileTime> time;
  std::string data;
  std::vector<std::string> transcript;
  bool data_protected = false;
  bool reused = false;
};

// The file at `path` over a data connection of `conn`, read `piece` bytes at a time into `data`.
asio::awaitable<download::Result<void>> retrieve_all(ftp::FtpConnection& conn, const std::string& path,
                                                     std::size_t piece, std::string& data) {
  auto stream = co_await conn.retrieve(path);
  if (!stream) co_return std::unexpected(ftp::error_to_download_error(stream.error(), NetKind::Lost));
  std::vector<std::uint8_t> buffer(piece);
  for (;;) {
    auto n = co_await stream->read_some(std::span<std::uint8_t>(buffer));
    if (!n) co_return std::unexpected(ftp::error_to_download_error(n.error(), NetKind::Lost));
    if (*n == 0) co_return download::Result<void>{};
    data.append(reinterpret_cast<const char*>(buffer.data()), *n);
  }
}

asio::awaitable<download::Result<FtpFetched>> ftp_fetch(rt::Runtime& runtime, std::shared_ptr<ftp::FtpTarget> target,
                                                 std::uint64_t offset) {
  rt::CancelToken token;
  auto connected = co_await ftp::connect(runtime, *target, token);
  if (!connected) co_return std::unexpected(connected.error());
  ftp::FtpConnection& conn = *connected;
  FtpFetched out;
  auto size = co_await conn.size(target->path);
  if (!size) co_return std::unexpected(ftp::error_to_download_error(size.error(), NetKind::Lost));
  out.size = *size;
  auto mdtm = co_await conn.modification_time(target->path);
  if (mdtm) out.time = ftp::parse_mdtm(*mdtm);
  auto rest = co_await conn.restart_at(offset);
  if (!rest) co_return std::unexpected(ftp::error_to_download_error(rest.error(), NetKind::Lost));
  if (auto read = co_await retrieve_all(conn, target->path, 65536, out.data); !read)
    co_return std::unexpected(read.error());
  auto finished = co_await conn.finish_transfer();
  if (!finished) co_return std::unexpected(ftp::error_to_download_error(finished.error(), NetKind::Lost));
  out.transcript = conn.transcript();
  out.data_protected = conn.data_protected();
  out.reused = conn.last_data_session_reused();
  co_return out;
}

asio::awaitable<download::Result<ftp::FtpConnection>> connect_only(rt::Runtime& runtime,
                                                                   std::shared_ptr<ftp::FtpTarget> target,
                                                                   rt::CancelToken token) {
  co_return co_await ftp::connect(runtime, *target, std::move(token));
}

template <class T>
T run(rt::Runtime& runtime, asio::awaitable<T> task) {
  auto joined = rt::block_on(runtime, std::move(task));
  if (!joined) throw std::runtime_error("the task failed");
  return std::move(*joined);
}

enum class ServerKind { VsftpdPlain, VsftpdExplicit, VsftpdImplicit, PureFtpd, PureFtpdTls };

// One running server of a kind, or the reason it can't run here.
struct Running {
  std::unique_ptr<fixture::VsftpdServer> vsftpd;
  std::unique_ptr<fixture::PureFtpdServer> pure;
  std::string skip;

  std::filesystem::path root() const { return vsftpd ? vsftpd->root() : pure->root(); }
  std::filesystem::path ca() const { return vsftpd ? vsftpd->ca_file() : pure->ca_file(); }
  std::string url(std::string_view path) const { return vsftpd ? vsftpd->url(path) : pure->url(path); }
};

Running start(ServerKind kind) {
  Running r;
  try {
    switch (kind) {
      case ServerKind::VsftpdPlain:
        r.vsftpd = std::make_unique<fixture::VsftpdServer>(fixture::VsftpdServer::Options{});
        break;
      case ServerKind::VsftpdExplicit:
        r.vsftpd = std::make_unique<fixture::VsftpdServer>(
            fixture::VsftpdServer::Options{.tls = fixture::FtpTls::Explicit});
        break;
      case ServerKind::VsftpdImplicit:
        r.vsftpd = std::make_unique<fixture::VsftpdServer>(
            fixture::VsftpdServer::Options{.tls = fixture::FtpTls::Implicit});
        break;
      case ServerKind::PureFtpd:
        r.pure = std::make_unique<fixture::PureFtpdServer>(fixture::PureFtpdServer::Options{});
        break;
      case ServerKind::PureFtpdTls:
        r.pure = std::make_unique<fixture::PureFtpdServer>(fixture::PureFtpdServer::Options{.tls = true});
        break;
    }
  } catch (const std::exception& e) {
    r.skip = e.what();
  }
  return r;
}

class FtpServers : public ::testing::TestWithParam<ServerKind> {};

TEST_P(FtpServers, SizeTimeAndDataInEveryMode) {
  auto server = start(GetParam());
  if (!server.skip.empty()) GTEST_SKIP() << server.skip;
  fixture::write_pattern_file(server.root() / "data.bin", kFileSize);
  set_file_time(server.root() / "data.bin");
  const bool tls = GetParam() != ServerKind::VsftpdPlain && GetParam() != ServerKind::PureFtpd;

  struct Case {
    const char* name;
    bool passive, extended;
    std::uint64_t offset;
  };
  const Case cases[] = {
      {"PASV", true, false, 0},          {"PASV at an offset", true, false, 123'457},
      {"EPSV", true, true, 0},           {"EPSV from the last byte", true, true, kFileSize - 1},
      {"active", false, false, 0},       {"active at an offset", false, false, 1000},
      {"offset at the end", true, false, kFileSize},
  };
  rt::Runtime runtime;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto target = target_for(server.url("data.bin"), server.ca());
    ASSERT_NE(target, nullptr);
    target->passive = c.passive;
    target->extended_passive = c.extended;
    const auto got = run(runtime, ftp_fetch(runtime, target, c.offset));
    ASSERT_TRUE(got.has_value()) << download::display_error(got.error());
    EXPECT_EQ(got->size, kFileSize);
    ASSERT_TRUE(got->time.has_value());
    EXPECT_EQ(got->time->http_date, kFileTime);
    EXPECT_EQ(got->data.size(), kFileSize - c.offset);
    EXPECT_TRUE(fixture::matches_pattern(c.offset, got->data));
    EXPECT_EQ(got->data_protected, tls);
    if (tls && server.vsftpd) {
      EXPECT_TRUE(got->reused);  // vsftpd insists on it (require_ssl_reuse)
    }
    const auto& sent = got->transcript;
    const auto rest = std::find(sent.begin(), sent.end(), "REST " + std::to_string(c.offset));
    const auto retr = std::find(sent.begin(), sent.end(), "RETR data.bin");
    EXPECT_TRUE(rest != sent.end() && retr != sent.end() && rest < retr);
    const char* mode_command = !c.passive ? "PORT" : c.extended ? "EPSV" : "PASV";
    EXPECT_TRUE(std::any_of(sent.begin(), sent.end(), [&](const std::string& l) { return l.starts_with(mode_command); }));
    EXPECT_EQ(std::find(sent.begin(), sent.end(), "TYPE I") != sent.end(), true);
    EXPECT_EQ(std::find(sent.begin(), sent.end(), "AUTH TLS") != sent.end(),
              GetParam() == ServerKind::VsftpdExplicit || GetParam() == ServerKind::PureFtpdTls);
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, FtpServers,
                         ::testing::Values(ServerKind::VsftpdPlain, ServerKind::VsftpdExplicit,
                                           ServerKind::VsftpdImplicit, ServerKind::PureFtpd,
                                           ServerKind::PureFtpdTls),
                         [](const auto& info) {
                           switch (info.param) {
                             case ServerKind::VsftpdPlain: return "VsftpdPlain";
                             case ServerKind::VsftpdExplicit: return "VsftpdExplicitTls";
                             case ServerKind::VsftpdImplicit: return "VsftpdImplicitTls";
                             case ServerKind::PureFtpd: return "PureFtpd";
                             case ServerKind::PureFtpdTls: return "PureFtpdExplicitTls";
                           }
                           return "Unknown";
                         });

// pure-ftpd answers a failed log-in only after a pause of several seconds: one case of it.
TEST(FtpLogin, WrongPassword) {
  rt::Runtime runtime;
  for (const auto kind : {ServerKind::VsftpdPlain, ServerKind::VsftpdImplicit, ServerKind::PureFtpd}) {
    SCOPED_TRACE(static_cast<int>(kind));
    auto server = start(kind);
    if (!server.skip.empty()) {
      std::printf("skipped: %s\n", server.skip.c_str());
      continue;
    }
    std::string address = server.url("data.bin");
    const auto at = address.find("://") + 3;
    address.replace(at, address.find("127.0.0.1") - at, "nosuchuser:wrong-password@");
    auto target = target_for(address, server.ca());
    ASSERT_NE(target, nullptr);
    const auto got = run(runtime, connect_only(runtime, target, rt::CancelToken{}));
    ASSERT_FALSE(got.has_value());
    const auto* reply = got.error().get_if<DownloadError::FtpReply>();
    ASSERT_NE(reply, nullptr) << download::display_error(got.error());
    EXPECT_EQ(reply->code, 530u);
    EXPECT_FALSE(reply->text.empty());
    EXPECT_EQ(reply->text.find("530"), std::string::npos);
  }
}

TEST(FtpTls, RefusedCertificate) {
  struct Case {
    const char* name;
    fixture::FtpTls tls;
    bool no_roots;  // settings of a system without trusted certificates
  };
  const Case cases[] = {
      {"explicit, untrusted", fixture::FtpTls::Explicit, false},
      {"implicit, untrusted", fixture::FtpTls::Implicit, false},
      {"explicit, no certificates at all", fixture::FtpTls::Explicit, true},
  };
  rt::Runtime runtime;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<fixture::VsftpdServer> server;
    try {
      server = std::make_unique<fixture::VsftpdServer>(fixture::VsftpdServer::Options{.tls = c.tls});
    } catch (const std::exception& e) {
      GTEST_SKIP() << e.what();
    }
    auto target = target_for(server->url("x"), server->ca_file());
    ASSERT_NE(target, nullptr);
    target->tls = c.no_roots ? *tls::no_roots_config() : *net::tls_settings({});  // the test CA not trusted
    const auto got = run(runtime, connect_only(runtime, target, rt::CancelToken{}));
    ASSERT_FALSE(got.has_value());
    if (c.no_roots) {
      EXPECT_TRUE(got.error().is<DownloadError::NoCertificates>()) << download::display_error(got.error());
      continue;
    }
    const auto* net = got.error().get_if<DownloadError::Net>();
    ASSERT_NE(net, nullptr) << download::display_error(got.error());
    EXPECT_EQ(net->kind, NetKind::Tls);
    EXPECT_NE(net->cause.find("certificate verify failed"), std::string::npos) << net->cause;
  }
}

TEST(FtpConnect, AddressList) {
  std::unique_ptr<fixture::VsftpdServer> server;
  try {
    server = std::make_unique<fixture::VsftpdServer>(fixture::VsftpdServer::Options{});
  } catch (const std::exception& e) {
    GTEST_SKIP() << e.what();
  }
  const std::string port = std::to_string(server->port());
  rt::Runtime runtime;
  // 127.0.0.2 refuses (the server listens on 127.0.0.1 only); the pinned name matches in any case.
  auto options = download::default_options();
  options.hosts = {{"FILES.TEST", {asio::ip::make_address("127.0.0.2"), asio::ip::make_address("127.0.0.1")}}};
  auto good = target_for("ftp://files.test:" + port + "/x", {}, options);
  ASSERT_NE(good, nullptr);
  auto connected = run(runtime, connect_only(runtime, good, rt::CancelToken{}));
  ASSERT_TRUE(connected.has_value()) << download::display_error(connected.error());
  EXPECT_EQ(connected->peer().address().to_string(), "127.0.0.1");

  // Only refusals: the last address's error.
  options.hosts = {{"files.test", {asio::ip::make_address("127.0.0.2"), asio::ip::make_address("127.0.0.3")}}};
  auto refused = run(runtime, connect_only(runtime, target_for("ftp://files.test:" + port + "/x", {}, options),
                                           rt::CancelToken{}));
  ASSERT_FALSE(refused.has_value());
  const auto* net = refused.error().get_if<DownloadError::Net>();
  ASSERT_NE(net, nullptr);
  EXPECT_EQ(net->kind, NetKind::Connect);

  // A wrong password on the first address ends the call: the second is never tried.
  options.hosts = {{"files.test", {asio::ip::make_address("127.0.0.1"), asio::ip::make_address("127.0.0.1")}}};
  auto wrong = run(runtime, connect_only(runtime, target_for("ftp://someone:nope@files.test:" + port + "/x", {}, options),
                                         rt::CancelToken{}));
  ASSERT_FALSE(wrong.has_value());
  EXPECT_TRUE(wrong.error().is<DownloadError::FtpReply>());
  const std::string log = server->log();
  std::size_t users = 0;
  for (auto at = log.find("USER someone"); at != std::string::npos; at = log.find("USER someone", at + 1)) ++users;
  EXPECT_EQ(users, 1u) << log;

  // No address at all.
  options.hosts = {{"files.test", {}}};
  auto none = run(runtime, connect_only(runtime, target_for("ftp://files.test:" + port + "/x", {}, options),
                                        rt::CancelToken{}));
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(download::display_error(none.error()), "cannot connect to the server (the server's name has no address)");
}

TEST(FtpConnect, AdapterRules) {
  rt::Runtime runtime;
  struct Case {
    const char* name;
    const char* address;
    net::AdapterChoice adapter;
    std::string want;
  };
  net::ResolvedAdapter lo{.label = "lo-test", .name = "lo", .index = 1,
                          .ipv4 = asio::ip::make_address_v4("127.0.0.1"), .bind_loopback = false};
  const Case cases[] = {
      {"name only", "ftp://127.0.0.1:9/x", net::AdapterChoice::name_only("eth-gone"),
       "the network adapter eth-gone is not connected"},
      {"implicit TLS through an adapter", "ftps://127.0.0.1:9/x", net::AdapterChoice::resolved(lo), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto options = download::default_options();
    options.adapter = c.adapter;
    auto target = target_for(c.address, {}, options);
    ASSERT_NE(target, nullptr);
    const auto got = run(runtime, connect_only(runtime, target, rt::CancelToken{}));
    ASSERT_FALSE(got.has_value());
    const auto* adapter = got.error().get_if<DownloadError::Adapter>();
    ASSERT_NE(adapter, nullptr) << download::display_error(got.error());
    if (!c.want.empty()) {
      EXPECT_EQ(download::display_error(got.error()), c.want);
    } else {
      EXPECT_TRUE(std::holds_alternative<net::AdapterError::NotSupported>(adapter->error.value));
    }
  }
}

TEST(FtpConnect, Cancelled) {
  rt::Runtime runtime;
  auto target = target_for("ftp://127.0.0.1:9/x", {});
  rt::CancelToken token;
  token.cancel();
  const auto got = run(runtime, connect_only(runtime, target, token));
  ASSERT_FALSE(got.has_value());
  EXPECT_TRUE(got.error().is<DownloadError::Cancelled>());
}

// A transfer dropped half-way: the next command reads the pending final reply first.
asio::awaitable<std::string> drop_then_ask(rt::Runtime& runtime, std::shared_ptr<ftp::FtpTarget> target) {
  rt::CancelToken token;
  auto conn = co_await ftp::connect(runtime, *target, token);
  if (!conn) co_return "connect: " + download::display_error(conn.error());
  {
    auto stream = co_await conn->retrieve(target->path);
    if (!stream) co_return "retrieve: " + ftp::display_client_error(stream.error());
    std::vector<std::uint8_t> buffer(4096);
    std::span<std::uint8_t> view(buffer);
    auto n = co_await stream->read_some(view);
    if (!n || *n == 0) co_return "no data";
    if (!conn->transfer_open()) co_return "transfer not open";
  }  // dropped here
  auto size = co_await conn->size(target->path);
  if (!size) co_return "size: " + ftp::display_client_error(size.error());
  if (conn->transfer_open()) co_return "transfer still open";
  // The same connection parks and serves another whole transfer.
  ftp::record_entry(*target, std::move(*conn));
  auto again = ftp::take_entry(*target);
  if (!again) co_return "not parked";
  auto rest = co_await again->restart_at(0);
  if (!rest) co_return "rest: " + ftp::display_client_error(rest.error());
  auto stream = co_await again->retrieve(target->path);
  if (!stream) co_return "retrieve again: " + ftp::display_client_error(stream.error());
  std::vector<std::uint8_t> buffer(65536);
  std::span<std::uint8_t> view(buffer);
  std::uint64_t total = 0;
  for (;;) {
    auto n = co_await stream->read_some(view);
    if (!n) co_return "read: " + ftp::display_client_error(n.error());
    if (*n == 0) break;
    total += *n;
  }
  auto finished = co_await again->finish_transfer();
  if (!finished) co_return "finish: " + ftp::display_client_error(finished.error());
  co_return "size " + std::to_string(*size) + ", read " + std::to_string(total);
}

TEST(FtpTransfer, DroppedStreamLeavesAUsableConnection) {
  std::unique_ptr<fixture::VsftpdServer> server;
  try {
    server = std::make_unique<fixture::VsftpdServer>(fixture::VsftpdServer::Options{.tls = fixture::FtpTls::Explicit});
  } catch (const std::exception& e) {
    GTEST_SKIP() << e.what();
  }
  constexpr std::uint64_t kBig = 8 << 20;  // more than the sockets buffer
  fixture::write_pattern_file(server->root() / "big.bin", kBig);
  rt::Runtime runtime;
  auto target = target_for(server->url("big.bin"), server->ca_file());
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(run(runtime, drop_then_ask(runtime, target)),
            "size " + std::to_string(kBig) + ", read " + std::to_string(kBig));
}

asio::awaitable<std::string> retrieve_through(rt::Runtime& runtime, std::shared_ptr<ftp::FtpTarget> target,
                                              ftp::DataConnector connector) {
  rt::CancelToken token;
  auto conn = co_await ftp::connect(runtime, *target, token);
  if (!conn) co_return "connect: " + download::display_error(conn.error());
  conn->set_data_connector(std::move(connector));
  auto stream = co_await conn->retrieve(target->path);
  if (!stream) co_return download::display_error(ftp::error_to_download_error(stream.error(), NetKind::Lost));
  co_return "opened";
}

TEST(FtpTransfer, DataConnectionThroughAdapter) {
  std::unique_ptr<fixture::VsftpdServer> server;
  try {
    server = std::make_unique<fixture::VsftpdServer>(fixture::VsftpdServer::Options{});
  } catch (const std::exception& e) {
    GTEST_SKIP() << e.what();
  }
  fixture::write_pattern_file(server->root() / "f.bin", 10);
  rt::Runtime runtime;
  auto target = target_for(server->url("f.bin"), {});
  net::ResolvedAdapter v6_only{.label = "v6-test", .name = "lo", .index = 1,
                               .ipv6 = asio::ip::make_address_v6("::1"), .bind_loopback = true};
  const std::tuple<const char*, ftp::DataConnector, std::string> cases[] = {
      {"name only", ftp::adapter_data_connector(net::AdapterChoice::name_only("eth-gone")),
       "the connection was lost while receiving data (the network adapter eth-gone is not connected)"},
      {"loopback target with bind_loopback and no IPv4", ftp::adapter_data_connector(net::AdapterChoice::resolved(v6_only)),
       "the connection was lost while receiving data (" +
           net::display_adapter_error(net::adapter_family("v6-test", asio::ip::make_address("127.0.0.1"))) + ")"},
      {"loopback exempt", ftp::adapter_data_connector(net::AdapterChoice::resolved(
                              net::ResolvedAdapter{.label = "x", .name = "lo", .index = 1, .ipv6 = asio::ip::make_address_v6("::1")})),
       "opened"},
  };
  for (const auto& [name, connector, want] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(run(runtime, retrieve_through(runtime, target, connector)), want);
  }
}

// A scripted FTP server for faults real servers don't stage. One control connection at a time,
// blocking sockets on its own thread; PASV answers name a wrong address on purpose.
class ScriptedFtp {
 public:
  enum class Fault { None, CloseEarly, StrangerFirst };
  explicit ScriptedFtp(Fault fault) : fault_(fault) {
    listen_fd_ = listen_on(0);
    port_ = port_of(listen_fd_);
    thread_ = std::thread([this] { serve(); });
  }
  ~ScriptedFtp() {
    stop_ = true;
    ::shutdown(listen_fd_, SHUT_RDWR);
    ::close(listen_fd_);
    thread_.join();
  }
  std::uint16_t port() const { return port_; }
  static constexpr std::string_view kData = "GOOD DATA FROM THE SERVER";

 private:
  static int listen_on(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd, 8);
    return fd;
  }
  static std::uint16_t port_of(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
  }
  static int connect_from(const char* source, std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &from.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }
  static void send_all(int fd, std::string_view text) {
    while (!text.empty()) {
      const auto n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
      if (n <= 0) return;
      text.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  static bool read_line(int fd, std::string& pending, std::string& line) {
    for (;;) {
      if (const auto nl = pending.find("\r\n"); nl != std::string::npos) {
        line = pending.substr(0, nl);
        pending.erase(0, nl + 2);
        return true;
      }
      char buf[512];
      const auto n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return false;
      pending.append(buf, static_cast<std::size_t>(n));
    }
  }

  void serve() {
    while (!stop_) {
      const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) return;
      session(fd);
      ::close(fd);
    }
  }

  void session(int fd) {
    send_all(fd, "220-Scripted server\r\n220-second line\r\n220 ready\r\n");
    std::string pending, line;
    int passive_fd = -1;
    std::uint16_t active_port = 0;
    while (read_line(fd, pending, line)) {
      const std::string verb = line.substr(0, line.find(' '));
      if (verb == "USER") send_all(fd, "331 password please\r\n");
      else if (verb == "PASS") send_all(fd, "230 welcome\r\n");
      else if (verb == "TYPE") send_all(fd, "200 binary\r\n");
      else if (verb == "FEAT") send_all(fd, "211-Features:\r\n epsv\r\n MDTM\r\n REST STREAM\r\n211 End\r\n");
      else if (verb == "REST") send_all(fd, "350 restarting\r\n");
      else if (verb == "PASV" || verb == "EPSV") {
        passive_fd = listen_on(0);
        const auto p = port_of(passive_fd);
        send_all(fd, verb == "PASV" ? "227 Entering Passive Mode (10,1,2,3," + std::to_string(p / 256) + "," +
                                          std::to_string(p % 256) + ")\r\n"
                                    : "229 Entering Extended Passive Mode (|||" + std::to_string(p) + "|)\r\n");
      } else if (verb == "PORT") {
        unsigned h1, h2, h3, h4, p1, p2;
        std::sscanf(line.c_str(), "PORT %u,%u,%u,%u,%u,%u", &h1, &h2, &h3, &h4, &p1, &p2);
        active_port = static_cast<std::uint16_t>(p1 * 256 + p2);
        send_all(fd, "200 PORT ok\r\n");
      } else if (verb == "RETR") {
        send_all(fd, "150 here it comes\r\n");
        int data = -1;
        if (passive_fd >= 0) {
          data = ::accept4(passive_fd, nullptr, nullptr, SOCK_CLOEXEC);
          ::close(passive_fd);
          passive_fd = -1;
        } else {
          if (fault_ == Fault::StrangerFirst) {
            const int stranger = connect_from("127.0.0.2", active_port);
            if (stranger >= 0) {
              send_all(stranger, "BAD DATA FROM A STRANGER");
              ::close(stranger);
            }
          }
          data = connect_from("127.0.0.1", active_port);
        }
        if (fault_ == Fault::CloseEarly) {
          send_all(data, kData.substr(0, 4));
          ::close(data);
          send_all(fd, "426 Connection closed; transfer aborted.\r\n");
        } else {
          send_all(data, kData);
          ::close(data);
          send_all(fd, "226 Transfer complete.\r\n");
        }
      } else if (verb == "QUIT") {
        send_all(fd, "221 bye\r\n");
        break;
      } else {
        send_all(fd, "502 not here\r\n");
      }
    }
    if (passive_fd >= 0) ::close(passive_fd);
  }

  Fault fault_;
  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct ScriptedOutcome {
  std::string data;
  std::optional<DownloadError> error;  // of the finish
  std::vector<std::string> features;
};

asio::awaitable<download::Result<ScriptedOutcome>> scripted_fetch(rt::Runtime& runtime, std::shared_ptr<ftp::FtpTarget> target) {
  rt::CancelToken token;
  auto conn = co_await ftp::connect(runtime, *target, token);
  if (!conn) co_return std::unexpected(conn.error());
  ScriptedOutcome out;
  auto features = co_await conn->features();
  if (features) out.features = *features;
  if (auto read = co_await retrieve_all(*conn, target->path, 1024, out.data); !read) co_return std::unexpected(read.error());
  auto finished = co_await conn->finish_transfer();
  if (!finished) out.error = ftp::error_to_download_error(finished.error(), NetKind::Lost);
  co_return out;
}

TEST(FtpScripted, Faults) {
  struct Case {
    const char* name;
    ScriptedFtp::Fault fault;
    bool passive, extended;
    std::string want_data;
    std::optional<std::uint32_t> want_code;
  };
  const std::string all(ScriptedFtp::kData);
  const Case cases[] = {
      {"PASV goes to the control peer, not the named address", ScriptedFtp::Fault::None, true, false, all, {}},
      {"EPSV", ScriptedFtp::Fault::None, true, true, all, {}},
      {"data closed early: 426 is an error", ScriptedFtp::Fault::CloseEarly, true, false, all.substr(0, 4), 426},
      {"active: a stranger's connection is closed", ScriptedFtp::Fault::StrangerFirst, false, false, all, {}},
  };
  rt::Runtime runtime;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedFtp server(c.fault);
    auto target = target_for("ftp://127.0.0.1:" + std::to_string(server.port()) + "/f", {});
    target->passive = c.passive;
    target->extended_passive = c.extended;
    const auto got = run(runtime, scripted_fetch(runtime, target));
    ASSERT_TRUE(got.has_value()) << download::display_error(got.error());
    EXPECT_EQ(got->data, c.want_data);
    EXPECT_EQ(got->features, (std::vector<std::string>{"epsv", "MDTM", "REST STREAM"}));
    if (!c.want_code) {
      EXPECT_FALSE(got->error.has_value()) << download::display_error(*got->error);
      continue;
    }
    ASSERT_TRUE(got->error.has_value());
    const auto* reply = got->error->get_if<DownloadError::FtpReply>();
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->code, *c.want_code);
    EXPECT_EQ(reply->text, "Connection closed; transfer aborted.");
  }
}

}  // namespace
