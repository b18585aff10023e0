/*
 * Checks how an address, its headers and the download options become an FtpTarget, and how idle
 * connections are parked on such a target and taken back. The parsing tests compare the target's
 * fields one by one. The pool tests tell connections apart by serial number and pass every time in
 * as an offset from a fixed start, so expiry is tested without sleeping. The last test covers the
 * step from a target's passive settings to a connection's data mode.
 */
#include "engine/ftp/target.h"

#include "engine/ftp/session_pool.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>

namespace {

using download::DownloadError;

struct ParseCase {
  const char* name;
  const char* address;
  http::HeaderList headers;
  std::string host;
  std::uint16_t port;
  ftp::FtpSecurity security;
  // The path is percent-decoded and lacks the slash that separates it from the host.
  std::string user, password, path;
};

// Only the separating slash is dropped, so "//etc/x" gives the absolute "/etc/x". One ";type="
// suffix is removed, and before decoding, which is why "%3Btype%3Di" survives as part of the name.
// An Authorization header beats a user without a password but not one with a password. The user
// "ftp" is turned into "anonymous" with the default password; the match is case-sensitive, so
// "Anonymous" stays an ordinary user with an empty password. A written port replaces the default,
// 21 or 990, without changing the security.
const ParseCase kParseCases[] = {
    {"anonymous default", "ftp://ftp.example.org/pub/file.iso", {}, "ftp.example.org", 21, ftp::FtpSecurity::Plain,
     "anonymous", "zaro@", "pub/file.iso"},
    {"implicit TLS port", "ftps://ftp.example.org/pub/file.iso", {}, "ftp.example.org", 990,
     ftp::FtpSecurity::Implicit, "anonymous", "zaro@", "pub/file.iso"},
    {"implicit TLS written port", "ftps://ftp.example.org:2121/f", {}, "ftp.example.org", 2121,
     ftp::FtpSecurity::Implicit, "anonymous", "zaro@", "f"},
    {"written port", "ftp://h:2100/f", {}, "h", 2100, ftp::FtpSecurity::Plain, "anonymous", "zaro@", "f"},
    {"written default port", "ftp://h:21/f", {}, "h", 21, ftp::FtpSecurity::Plain, "anonymous", "zaro@", "f"},
    {"user ftp is anonymous", "ftp://ftp@h/f", {}, "h", 21, ftp::FtpSecurity::Plain, "anonymous", "zaro@", "f"},
    {"user anonymous", "ftp://anonymous@h/f", {}, "h", 21, ftp::FtpSecurity::Plain, "anonymous", "zaro@", "f"},
    {"Anonymous is a user", "ftp://Anonymous@h/f", {}, "h", 21, ftp::FtpSecurity::Plain, "Anonymous", "", "f"},
    {"user without password", "ftp://bob@h/f", {}, "h", 21, ftp::FtpSecurity::Plain, "bob", "", "f"},
    {"percent-decoded password", "ftp://bob:p%40ss@h/f", {}, "h", 21, ftp::FtpSecurity::Plain, "bob", "p@ss", "f"},
    {"percent-decoded user", "ftp://b%C3%B6b:x@h/f", {}, "h", 21, ftp::FtpSecurity::Plain, "b\xC3\xB6" "b", "x", "f"},
    {"invalid UTF-8 replaced", "ftp://bob:%FF@h/f", {}, "h", 21, ftp::FtpSecurity::Plain, "bob", "\xEF\xBF\xBD", "f"},
    {"header instead of a lone user", "ftp://bob@h/f", {{"Authorization", "Basic YWxpY2U6czNjcmV0"}}, "h", 21,
     ftp::FtpSecurity::Plain, "alice", "s3cret", "f"},
    {"address password wins over the header", "ftp://bob:pw@h/f", {{"Authorization", "Basic YWxpY2U6czNjcmV0"}},
     "h", 21, ftp::FtpSecurity::Plain, "bob", "pw", "f"},
    {"header with anonymous", "ftp://h/f", {{"Authorization", "Basic ZnRwOg=="}}, "h", 21, ftp::FtpSecurity::Plain,
     "anonymous", "zaro@", "f"},
    {"type suffix", "ftp://h/dir/a;type=i", {}, "h", 21, ftp::FtpSecurity::Plain, "anonymous", "zaro@", "dir/a"},
    {"last type suffix", "ftp://h/a;type=a;type=i", {}, "h", 21, ftp::FtpSecurity::Plain, "anonymous", "zaro@",
     "a;type=a"},
    {"escaped suffix stays", "ftp://h/a%3Btype%3Di", {}, "h", 21, ftp::FtpSecurity::Plain, "anonymous", "zaro@",
     "a;type=i"},
    {"root path", "ftp://h/", {}, "h", 21, ftp::FtpSecurity::Plain, "anonymous", "zaro@", ""},
    {"absolute server path", "ftp://h//etc/x", {}, "h", 21, ftp::FtpSecurity::Plain, "anonymous", "zaro@", "/etc/x"},
    {"decoded path", "ftp://h/a%20b/c%25d", {}, "h", 21, ftp::FtpSecurity::Plain, "anonymous", "zaro@", "a b/c%d"},
    {"IPv6 host", "ftp://[2001:db8::1]/f", {}, "2001:db8::1", 21, ftp::FtpSecurity::Plain, "anonymous", "zaro@",
     "f"},
    {"IPv4 host", "ftp://127.0.0.1:2121/f", {}, "127.0.0.1", 2121, ftp::FtpSecurity::Plain, "anonymous", "zaro@",
     "f"},
};

TEST(FtpParseAddress, Cases) {
  const auto options = download::default_options();
  for (const auto& c : kParseCases) {
    SCOPED_TRACE(c.name);
    const auto address = url::Url::parse(c.address);
    ASSERT_TRUE(address.has_value());
    const auto target = ftp::parse_address(*address, c.headers, options);
    ASSERT_TRUE(target.has_value()) << download::display_error(target.error());
    // The first star opens the expected result, the second the pointer to the target.
    const auto& t = **target;
    EXPECT_EQ(t.host, c.host);
    EXPECT_EQ(t.port, c.port);
    EXPECT_EQ(t.security, c.security);
    EXPECT_EQ(t.user, c.user);
    EXPECT_EQ(t.password, c.password);
    EXPECT_EQ(t.path, c.path);
    // TLS settings exist exactly when the security is not Plain.
    EXPECT_EQ(t.tls != nullptr, c.security != ftp::FtpSecurity::Plain);
    // A new target starts with extended passive mode off, while passive mode follows the options,
    // where it is on by default.
    EXPECT_FALSE(t.extended_passive.load());
    EXPECT_TRUE(t.passive);
  }
}

TEST(FtpParseAddress, ExplicitTlsScheme) {
  const auto address = url::Url::parse("ftpes://ftp.example.org/f");
  if (!address) GTEST_SKIP() << "the address parser does not read ftpes yet";
  const auto target = ftp::parse_address(*address, {}, download::default_options());
  ASSERT_TRUE(target.has_value());
  EXPECT_EQ((*target)->security, ftp::FtpSecurity::Explicit);
  // Explicit TLS starts on the ordinary FTP port, unlike implicit TLS with its 990, so the port
  // can't tell a plain target from this one; security and tls must.
  EXPECT_EQ((*target)->port, 21);
  EXPECT_NE((*target)->tls, nullptr);
}

TEST(FtpParseAddress, NoServer) {
  // A default-constructed address has no host. It has to be refused here with a readable message
  // rather than fail later when connecting.
  const auto target = ftp::parse_address(url::Url{}, {}, download::default_options());
  ASSERT_FALSE(target.has_value());
  EXPECT_EQ(download::display_error(target.error()), "cannot connect to the server (the address has no server)");
}

TEST(FtpParseAddress, OptionsCopied) {
  struct Case {
    std::uint32_t connections;
    std::size_t limit;
  };
  // The idle limit follows the connection count, clamped to 1 to 128: 0 becomes 1 and 500 becomes
  // 128.
  for (const auto& c : {Case{0, 1}, Case{1, 1}, Case{8, 8}, Case{128, 128}, Case{500, 128}}) {
    SCOPED_TRACE(c.connections);
    auto options = download::default_options();
    options.connections = c.connections;
    // These values differ from each other, and passive is the opposite of its default, so a field
    // left uncopied or swapped with another shows up.
    options.ftp_passive = false;
    options.connect_timeout = std::chrono::milliseconds(1234);
    options.read_timeout = std::chrono::milliseconds(5678);
    options.hosts = {{"files.test", {asio::ip::make_address("127.0.0.5")}}};
    const auto target = ftp::parse_address(*url::Url::parse("ftp://h/f"), {}, options);
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ((*target)->idle_limit, c.limit);
    EXPECT_FALSE((*target)->passive);
    EXPECT_EQ((*target)->connect_timeout.count(), 1234);
    EXPECT_EQ((*target)->read_timeout.count(), 5678);
    // The single entry in options.hosts arrives as the single pinned host.
    ASSERT_EQ((*target)->pinned.size(), 1u);
  }
}

TEST(FtpParseAddress, BadExtraRoot) {
  // Three bytes that can't be read as a certificate. With ftps the bad root must fail the parse as
  // a TLS error, not be skipped silently.
  const std::vector<std::vector<std::uint8_t>> roots = {{1, 2, 3}};
  const auto target = ftp::parse_address(*url::Url::parse("ftps://h/f"), {}, download::default_options(), roots);
  ASSERT_FALSE(target.has_value());
  const auto* net = target.error().get_if<DownloadError::Net>();
  ASSERT_NE(net, nullptr);
  EXPECT_EQ(net->kind, download::NetKind::Tls);
  // A plain address never builds TLS settings.
  EXPECT_TRUE(ftp::parse_address(*url::Url::parse("ftp://h/f"), {}, download::default_options(), roots));
}

TEST(FtpScheme, IsFtpScheme) {
  EXPECT_TRUE(ftp::is_ftp_scheme(*url::Url::parse("FTP://h/f")));
  EXPECT_TRUE(ftp::is_ftp_scheme(*url::Url::parse("ftps://h/f")));
  // The overload for a bare scheme name is tested with ftpes, so this check doesn't depend on
  // whether the address parser reads that scheme.
  EXPECT_TRUE(ftp::is_ftp_scheme("ftpes"));
  // SFTP runs over SSH and shares only its letters with FTP.
  EXPECT_FALSE(ftp::is_ftp_scheme("sftp"));
  EXPECT_FALSE(ftp::is_ftp_scheme(*url::Url::parse("https://h/f")));
}

// Only the password goes: user, port, escapes, query and fragment stay as written. With no user
// left either, the "@" disappears too, and an address without a login comes back unchanged.
TEST(FtpAddress, WithoutPassword) {
  EXPECT_EQ(net::without_password(*url::Url::parse("ftp://bob:pw@h:2121/a%20b?q#f")).href(), "ftp://bob@h:2121/a%20b?q#f");
  EXPECT_EQ(net::without_password(*url::Url::parse("ftp://bob@h/f")).href(), "ftp://bob@h/f");
  EXPECT_EQ(net::without_password(*url::Url::parse("ftp://:pw@h/f")).href(), "ftp://h/f");
  EXPECT_EQ(net::without_password(*url::Url::parse("https://h/f")).href(), "https://h/f");
}

// The pool, with the clock passed in.
struct PoolFixture : ::testing::Test {
  using Clock = std::chrono::steady_clock;
  // Each test gets a fresh, empty target, because gtest builds a new fixture object for every
  // test.
  std::shared_ptr<ftp::FtpTarget> target = std::make_shared<ftp::FtpTarget>();
  Clock::time_point t0 = Clock::now();
};

TEST_F(PoolFixture, LastInFirstOut) {
  ftp::FtpConnection a, b;
  // The serials are read before the connections are moved into the pool, as they are the only way
  // to recognise them afterwards.
  const auto sa = a.serial(), sb = b.serial();
  ftp::record_entry(*target, std::move(a), t0);
  ftp::record_entry(*target, std::move(b), t0 + std::chrono::seconds(1));
  // The connection parked last comes out first. Each take removes its entry, so a third one finds
  // nothing.
  auto first = ftp::take_entry(*target, t0 + std::chrono::seconds(2));
  auto second = ftp::take_entry(*target, t0 + std::chrono::seconds(2));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->serial(), sb);
  EXPECT_EQ(second->serial(), sa);
  EXPECT_FALSE(ftp::take_entry(*target, t0 + std::chrono::seconds(2)).has_value());
}

TEST_F(PoolFixture, IdleLimit) {
  struct Case {
    std::size_t limit;
    int parked;
    std::size_t kept;
  };
  for (const auto& c : {Case{1, 2, 1}, Case{2, 3, 2}, Case{8, 3, 3}}) {
    SCOPED_TRACE(c.limit);
    // Each row needs its own target, or connections left from the row before would count against
    // the limit.
    auto t = std::make_shared<ftp::FtpTarget>();
    t->idle_limit = c.limit;
    std::vector<std::uint64_t> serials;
    for (int i = 0; i < c.parked; ++i) {
      ftp::FtpConnection conn;
      serials.push_back(conn.serial());
      // Once the limit is reached, the connection being parked is dropped and the older ones stay.
      // With limit 2 and three parked, serials 0 and 1 remain, and the take below returns
      // serials[1].
      ftp::record_entry(*t, std::move(conn), t0);
    }
    EXPECT_EQ(ftp::idle_count(*t), c.kept);
    // The ones parked first stay; the newest one is the last kept.
    EXPECT_EQ(ftp::take_entry(*t, t0)->serial(), serials[c.kept - 1]);
  }
}

TEST_F(PoolFixture, Expiry) {
  // The bound is exclusive: at 29.9 s an entry is still handed out, at exactly 30 s it has
  // expired.
  const std::tuple<const char*, Clock::duration, bool> cases[] = {
      {"5 s", std::chrono::seconds(5), true},
      {"29.9 s", std::chrono::milliseconds(29'900), true},
      {"30 s", std::chrono::seconds(30), false},
      {"31 s", std::chrono::seconds(31), false},
  };
  for (const auto& [name, age, handed_out] : cases) {
    SCOPED_TRACE(name);
    auto t = std::make_shared<ftp::FtpTarget>();
    ftp::record_entry(*t, ftp::FtpConnection{}, t0);
    EXPECT_EQ(ftp::take_entry(*t, t0 + age).has_value(), handed_out);
    EXPECT_EQ(ftp::idle_count(*t), 0u);  // expired entries are dropped, not kept
  }
  // An old entry is dropped while a younger one is handed out.
  ftp::FtpConnection old_one, young;
  const auto young_serial = young.serial();
  // At t0 + 35 s this one is 15 s old and the other 35 s. The expired one is listed last, where a
  // take looks first, so it must be passed over by its own age; list order says nothing about age.
  ftp::record_entry(*target, std::move(young), t0 + std::chrono::seconds(20));
  ftp::record_entry(*target, std::move(old_one), t0);  // parked earlier, listed later
  auto taken = ftp::take_entry(*target, t0 + std::chrono::seconds(35));
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(taken->serial(), young_serial);
  // Zero means that both left the pool: the young one was handed out, the old one discarded.
  EXPECT_EQ(ftp::idle_count(*target), 0u);
}

TEST(FtpConfigureSession, DataMode) {
  struct Case {
    const char* name;
    bool passive, extended;
    ftp::DataMode want;
  };
  // extended counts only while passive is on; with passive off, both rows give Active.
  const Case cases[] = {
      {"passive off", false, false, ftp::DataMode::Active},
      {"passive off ignores EPSV", false, true, ftp::DataMode::Active},
      {"passive", true, false, ftp::DataMode::Passive},
      {"extended passive", true, true, ftp::DataMode::ExtendedPassive},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ftp::FtpTarget target;
    target.passive = c.passive;
    target.extended_passive = c.extended;
    ftp::FtpConnection connection;
    // Copies the choice from the target to the connection, which is where the mode is read back.
    ftp::configure_session(target, connection);
    EXPECT_EQ(connection.data_mode(), c.want);
  }
}

}  // namespace
