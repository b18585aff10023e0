#include "core/url.h"

#include <gtest/gtest.h>

#include <expected>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using url::Url;
using url::UrlErrorKind;

struct Case {
  const char* name;
  const char* input;
  const char* want;  // expected href
};

const Case kAbsolute[] = {
    {"http default port dropped", "http://example.com:80/a", "http://example.com/a"},
    {"https default port dropped", "https://example.com:443/", "https://example.com/"},
    {"ftp default port dropped", "ftp://example.com:21/pub", "ftp://example.com/pub"},
    {"ws default port dropped", "ws://example.com:80/", "ws://example.com/"},
    {"other port kept", "http://example.com:8080/", "http://example.com:8080/"},
    {"port leading zeros", "http://example.com:0080/", "http://example.com/"},
    {"empty port", "http://example.com:/x", "http://example.com/x"},
    {"https port on http kept", "http://example.com:443/", "http://example.com:443/"},
    {"ftps port kept (not special)", "ftps://example.com:990/", "ftps://example.com:990/"},
    {"scheme and host lower-cased", "HTTP://WWW.Example.COM/Path", "http://www.example.com/Path"},
    {"IDNA host", "http://Bücher.example/", "http://xn--bcher-kva.example/"},
    {"IDNA upper case", "http://BÜCHER.example/", "http://xn--bcher-kva.example/"},
    {"IDNA non-transitional sharp s", "https://faß.de/", "https://xn--fa-hia.de/"},
    {"IDNA full-width digits", "http://１２７.０.０.１/", "http://127.0.0.1/"},
    {"percent-encoded host decoded", "http://ex%41mple.com/", "http://example.com/"},
    {"space in path", "http://h/a b", "http://h/a%20b"},
    {"space in query", "http://h/?a b", "http://h/?a%20b"},
    {"space in fragment", "http://h/#a b", "http://h/#a%20b"},
    {"non-ASCII in path", "http://h/ü", "http://h/%C3%BC"},
    {"non-ASCII in query", "http://h/?q=ü", "http://h/?q=%C3%BC"},
    {"path set", "http://h/\"<>`{}|^'", "http://h/%22%3C%3E%60%7B%7D|^'"},
    {"special query set", "http://h/?\"<>`{}'", "http://h/?%22%3C%3E`{}%27"},
    {"non-special query keeps quote", "socks5://h/?'", "socks5://h/?'"},
    {"fragment set", "http://h/#\"<>`{}", "http://h/#%22%3C%3E%60{}"},
    {"control byte in path", "http://h/a\x01z", "http://h/a%01z"},
    {"existing escapes kept", "http://h/a%20b%zz?c%2Fd", "http://h/a%20b%zz?c%2Fd"},
    {"lower-case escapes kept", "http://h/%7e", "http://h/%7e"},
    {"dot segments", "http://h/a/./b/../c", "http://h/a/c"},
    {"dot segments at end", "http://h/a/b/..", "http://h/a/"},
    {"dot segment above root", "http://h/../../x", "http://h/x"},
    {"encoded dot segments", "http://h/a/%2e%2E/b/%2e/c", "http://h/b/c"},
    {"encoded and plain dots mixed", "http://h/a/%2e%2e/../b", "http://h/b"},
    {"dots in query kept", "http://h/x?y/../z", "http://h/x?y/../z"},
    {"userinfo kept", "ftp://user:p%40ss@host/", "ftp://user:p%40ss@host/"},
    {"userinfo encoded", "ftp://us er:p@ss:w@host/", "ftp://us%20er:p%40ss%3Aw@host/"},
    {"empty password dropped", "http://user:@h/", "http://user@h/"},
    {"empty userinfo dropped", "http://@h/", "http://h/"},
    {"surrounding spaces and controls", " \x01\thttp://h/x \x1f\n", "http://h/x"},
    {"tab and newline inside", "ht\ttp://h/a\nb\r", "http://h/ab"},
    {"backslashes in special", "http:\\\\h\\a\\b?c\\d", "http://h/a/b?c\\d"},
    {"backslash in non-special path kept", "socks5://h/a\\b", "socks5://h/a\\b"},
    {"one slash after scheme", "http:/h/x", "http://h/x"},
    {"three slashes after scheme", "http:///h/x", "http://h/x"},
    {"no slash after scheme", "http:h", "http://h/"},
    {"empty path special", "http://h", "http://h/"},
    {"empty path with query", "https://h?q", "https://h/?q"},
    {"empty path non-special", "socks5://user:pw@proxy:1080", "socks5://user:pw@proxy:1080"},
    {"empty query and fragment kept", "http://h/x?#", "http://h/x?#"},
    {"IPv4", "http://192.168.0.1:8080/", "http://192.168.0.1:8080/"},
    {"IPv4 short and hex forms", "http://0x7f.1/", "http://127.0.0.1/"},
    {"IPv4 one number", "http://4294967295/", "http://255.255.255.255/"},
    {"IPv4 trailing dot", "http://1.2.3.4./", "http://1.2.3.4/"},
    {"domain trailing dot kept", "http://example.com./", "http://example.com./"},
    {"IPv6 with port", "http://[::1]:8080/x", "http://[::1]:8080/x"},
    {"IPv6 compressed", "http://[0:0:0:0:0:0:0:1]/", "http://[::1]/"},
    {"IPv6 upper case", "http://[2001:DB8::A]/", "http://[2001:db8::a]/"},
    {"IPv6 first longest run", "http://[1:0:0:2:0:0:0:3]/", "http://[1:0:0:2::3]/"},
    {"IPv6 single zero not compressed", "http://[1:0:2:3:4:5:6:7]/", "http://[1:0:2:3:4:5:6:7]/"},
    {"IPv6 embedded IPv4", "http://[::ffff:1.2.3.4]/", "http://[::ffff:102:304]/"},
    {"socks5h proxy", "SOCKS5H://Proxy.Example:1080", "socks5h://proxy.example:1080"},
};

TEST(UrlParse, Absolute) {
  for (const auto& c : kAbsolute) {
    SCOPED_TRACE(c.name);
    auto u = Url::parse(c.input);
    ASSERT_TRUE(u.has_value()) << u.error().message();
    EXPECT_EQ(u->href(), c.want);
    // The serialisation is a fixed point.
    auto again = Url::parse(u->href());
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, *u);
  }
}

struct ErrorCase {
  const char* name;
  const char* input;
  UrlErrorKind want;
};

const ErrorCase kErrors[] = {
    {"empty", "", UrlErrorKind::empty},
    {"only spaces", " \t ", UrlErrorKind::empty},
    {"no scheme", "example.com/x", UrlErrorKind::missing_scheme},
    {"port out of range", "http://h:65536/", UrlErrorKind::invalid_port},
    {"port far out of range", "http://h:99999999999999999999/", UrlErrorKind::invalid_port},
    {"port not digits", "http://h:8a/", UrlErrorKind::invalid_port},
    {"missing host", "http:///", UrlErrorKind::missing_host},
    {"missing host with port", "http://:80/", UrlErrorKind::missing_host},
    {"missing host after userinfo", "http://u@/", UrlErrorKind::missing_host},
    {"missing host non-special", "socks5:///x", UrlErrorKind::missing_host},
    {"forbidden host char", "http://a<b/", UrlErrorKind::invalid_host},
    {"encoded forbidden host char", "http://a%20b/", UrlErrorKind::invalid_host},
    {"control in host", "http://a\x01b/", UrlErrorKind::invalid_host},
    {"bad IDNA",
     "http://a\xe2\x80\x8c"
     "b.\xc3\xbc/",
     UrlErrorKind::invalid_host},
    {"number-like host out of range", "http://999.1.1.1/", UrlErrorKind::invalid_host},
    {"too many IPv4 parts", "http://1.2.3.4.5/", UrlErrorKind::invalid_host},
    {"IPv4 number too large", "http://4294967296/", UrlErrorKind::invalid_host},
    {"bad IPv6", "http://[::1::2]/", UrlErrorKind::invalid_ipv6},
    {"unclosed IPv6", "http://[::1/", UrlErrorKind::invalid_ipv6},
    {"IPv6 zone id", "http://[fe80::1%25eth0]/", UrlErrorKind::invalid_ipv6},
    {"magnet link", "magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567",
     UrlErrorKind::not_hierarchical},
    {"mailto", "mailto:a@b.c", UrlErrorKind::not_hierarchical},
    {"unknown scheme", "gopher://h/", UrlErrorKind::unsupported_scheme},
    {"non-special without authority", "socks5:proxy:1080", UrlErrorKind::not_hierarchical},
};

TEST(UrlParse, Errors) {
  for (const auto& c : kErrors) {
    SCOPED_TRACE(c.name);
    auto u = Url::parse(c.input);
    ASSERT_FALSE(u.has_value()) << u->href();
    EXPECT_EQ(u.error().kind, c.want) << u.error().message();
    EXPECT_FALSE(u.error().message().empty());
  }
}

TEST(UrlParse, Parts) {
  auto u = Url::parse("HTTPS://us%20r:p%40ss@[2001:db8::1]:8443/a/b?x=1&y#top");
  ASSERT_TRUE(u.has_value());
  EXPECT_EQ(u->scheme(), "https");
  EXPECT_EQ(u->username(), "us%20r");
  EXPECT_EQ(u->password(), "p%40ss");
  EXPECT_EQ(u->host(), "[2001:db8::1]");
  EXPECT_EQ(u->host_unbracketed(), "2001:db8::1");
  EXPECT_EQ(u->port(), std::optional<std::uint16_t>(8443));
  EXPECT_EQ(u->port_or_default(), std::optional<std::uint16_t>(8443));
  EXPECT_EQ(u->path(), "/a/b");
  EXPECT_EQ(u->query(), std::optional<std::string_view>("x=1&y"));
  EXPECT_EQ(u->fragment(), std::optional<std::string_view>("top"));
  EXPECT_TRUE(u->is_special());
  EXPECT_EQ(u->without_fragment().href(), "https://us%20r:p%40ss@[2001:db8::1]:8443/a/b?x=1&y");

  auto plain = Url::parse("http://h/");
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(plain->username(), "");
  EXPECT_EQ(plain->host_unbracketed(), "h");
  EXPECT_EQ(plain->query(), std::nullopt);
  EXPECT_EQ(plain->fragment(), std::nullopt);

  Url empty;
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(empty.href(), "");
}

struct PortCase {
  const char* input;
  std::optional<std::uint16_t> port, port_or_default;
  bool special;
};

TEST(UrlParse, DefaultPorts) {
  const PortCase cases[] = {
      {"http://h:80/", std::nullopt, 80, true}, {"https://h/", std::nullopt, 443, true},
      {"ws://h/", std::nullopt, 80, true},      {"wss://h:443/", std::nullopt, 443, true},
      {"ftp://h/", std::nullopt, 21, true},     {"ftps://h/", std::nullopt, 990, false},
      {"ftps://h:990/", 990, 990, false},       {"socks5://h", std::nullopt, 1080, false},
      {"ftpes://h/", std::nullopt, 21, false},
      {"socks4a://h:9050", 9050, 9050, false},  {"http://h:21/", 21, 21, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    auto u = Url::parse(c.input);
    ASSERT_TRUE(u.has_value()) << u.error().message();
    EXPECT_EQ(u->port(), c.port);
    EXPECT_EQ(u->port_or_default(), c.port_or_default);
    EXPECT_EQ(u->is_special(), c.special);
  }
}

struct RelativeCase {
  const char* name;
  const char* base;
  const char* input;
  const char* want;
};

constexpr const char* kBase = "http://u:p@a.example:8080/d1/d2/f?q=1#fr";

const RelativeCase kRelative[] = {
    {"parent with query", kBase, "../b?q", "http://u:p@a.example:8080/d1/b?q"},
    {"network-path", kBase, "//other/x", "http://other/x"},
    {"network-path no path", kBase, "//Other.Example", "http://other.example/"},
    {"query only", kBase, "?only", "http://u:p@a.example:8080/d1/d2/f?only"},
    {"fragment only", kBase, "#frag", "http://u:p@a.example:8080/d1/d2/f?q=1#frag"},
    {"empty", kBase, "", "http://u:p@a.example:8080/d1/d2/f?q=1"},
    {"spaces only", kBase, "  ", "http://u:p@a.example:8080/d1/d2/f?q=1"},
    {"sibling", kBase, "g", "http://u:p@a.example:8080/d1/d2/g"},
    {"sibling with dot", kBase, "./g/", "http://u:p@a.example:8080/d1/d2/g/"},
    {"absolute path", kBase, "/g?x#y", "http://u:p@a.example:8080/g?x#y"},
    {"too many parents", kBase, "../../../g", "http://u:p@a.example:8080/g"},
    {"encoded parent", kBase, "%2E%2e/g", "http://u:p@a.example:8080/d1/g"},
    {"backslash relative", kBase, "..\\g\\h", "http://u:p@a.example:8080/d1/g/h"},
    {"needs encoding", kBase, "a b/ü?c d", "http://u:p@a.example:8080/d1/d2/a%20b/%C3%BC?c%20d"},
    {"absolute other scheme", kBase, "https://x.example/y", "https://x.example/y"},
    {"same scheme without slashes", kBase, "http:g", "http://u:p@a.example:8080/d1/d2/g"},
    {"other scheme without slashes", kBase, "https:g", "https://g/"},
    {"network-path keeps scheme", "https://a/", "//b:443/c", "https://b/c"},
    {"IDNA in redirect", "http://a/", "//bücher.example/", "http://xn--bcher-kva.example/"},
    {"non-special query only keeps empty path", "socks5://h", "?x", "socks5://h?x"},
    {"ftp relative", "ftp://h/pub/dir/", "../file.iso", "ftp://h/pub/file.iso"},
};

TEST(UrlParse, Relative) {
  for (const auto& c : kRelative) {
    SCOPED_TRACE(c.name);
    auto base = Url::parse(c.base);
    ASSERT_TRUE(base.has_value());
    auto u = Url::parse(c.input, *base);
    ASSERT_TRUE(u.has_value()) << u.error().message();
    EXPECT_EQ(u->href(), c.want);
  }
}

TEST(UrlParse, RelativeErrors) {
  auto base = Url::parse("http://a/b");
  ASSERT_TRUE(base.has_value());
  EXPECT_EQ(Url::parse("//:80/x", *base).error().kind, UrlErrorKind::missing_host);
  EXPECT_EQ(Url::parse("//h:70000/", *base).error().kind, UrlErrorKind::invalid_port);
  EXPECT_EQ(Url::parse("magnet:?xt=1", *base).error().kind, UrlErrorKind::not_hierarchical);
  EXPECT_EQ(Url::parse("g", Url()).error().kind, UrlErrorKind::missing_scheme);
}

TEST(UrlMagnet, HeldOnlyWhenAsked) {
  struct Case {
    const char* name;
    const char* input;
    const char* href;  // nullptr: refused
  };
  const Case cases[] = {
      {"plain", "magnet:?xt=urn:btih:ab&dn=My+File+%281%29.iso", "magnet:?xt=urn:btih:ab&dn=My+File+%281%29.iso"},
      {"scheme case and blanks", "  MAGNET:?xt=urn:btih:ab \n", "magnet:?xt=urn:btih:ab"},
      {"bytes a query encodes", "magnet:?dn=a b\"<>\xC3\xA4", "magnet:?dn=a%20b%22%3C%3E%C3%A4"},
      {"fragment", "magnet:?xt=1#f g", "magnet:?xt=1#f%20g"},
      {"no query mark", "magnet:xt=1", nullptr},
      {"other scheme", "https://h/?magnet:?", nullptr},
      {"empty", "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto u = Url::magnet(c.input);
    if (c.href == nullptr) {
      EXPECT_FALSE(u.has_value());
      continue;
    }
    ASSERT_TRUE(u.has_value());
    EXPECT_EQ(u->href(), c.href);
    EXPECT_EQ(u->scheme(), "magnet");
    EXPECT_TRUE(u->host().empty());
    EXPECT_EQ(u->without_fragment().href(), std::string(c.href).substr(0, std::string(c.href).find('#')));
  }
  EXPECT_FALSE(Url::parse("magnet:?xt=urn:btih:ab").has_value()) << "general parsing still refuses magnet links";
}

// Every part of two parse results, or their errors.
void expect_same(const std::expected<Url, url::UrlError>& got, const std::expected<Url, url::UrlError>& want) {
  ASSERT_EQ(got.has_value(), want.has_value()) << (want ? want->href() : std::string(want.error().message()));
  if (!want) {
    EXPECT_EQ(got.error(), want.error());
    return;
  }
  EXPECT_EQ(got->href(), want->href());
  EXPECT_EQ(got->scheme(), want->scheme());
  EXPECT_EQ(got->username(), want->username());
  EXPECT_EQ(got->password(), want->password());
  EXPECT_EQ(got->host(), want->host());
  EXPECT_EQ(got->port(), want->port());
  EXPECT_EQ(got->path(), want->path());
  EXPECT_EQ(got->query(), want->query());
  EXPECT_EQ(got->fragment(), want->fragment());
}

// A stored address read back the quick way is exactly what parsing it gives: for addresses in
// their normal form and for every other text, tricky or wrong.
TEST(UrlParseStored, GivesWhatParseGives) {
  std::vector<std::string> texts = {
      "http://127.0.0.1:9/file-1.bin", "https://example.org/", "https://example.org", "http://user:pa%20ss@example.org:8080/a/b?c=d&e#frag",
      "https://xn--bcher-kva.example/%E2%82%AC?q=%C3%BC", "http://bücher.example/", "http://xn--bcher-kva.example./x",
      "https://xn--fa-hia.de/", "http://[2001:db8::1]:8443/x", "http://[::1]/", "http://[::]/", "http://[::ffff:102:304]/",
      "http://[::ffff:1.2.3.4]/", "http://[1:0:0:2::3]/", "http://[2001:DB8::A]/", "http://[0:0:0:0:0:0:0:1]/",
      "http://[fe80::1%25eth0]/", "http://[::1]:80/", "http://[::1]:/", "http://192.168.0.1/", "http://192.168.000.001/",
      "http://0.0.0.0/", "http://255.255.255.255:65535/", "http://256.1.1.1/", "http://1.2.3/", "http://127.1/",
      "http://0x7f.0.0.1/", "http://1.2.3.4./", "http://4294967295/", "http://a.1/", "http://a.0x1/", "http://1a.b2/",
      "ftp://ftp.example.net/pub/file%20name.iso", "ftps://files.example.net:2121/a;type=i", "ftps://h", "ftps://h:990",
      "ftpes://h:21/", "socks5://user:pw@proxy:1080", "socks5h://proxy.example:1080", "socks4a://h:9050/", "socks5://h/a\\b",
      "socks5://h?x", "socks5://h/?'", "ws://h:80/", "wss://h:444/", "http://h:0/", "http://h:00/", "http://h:080/",
      "http://h:65536/", "http://h:8a/", "http://h:/", "http://h:80/", "https://h:443/", "ftp://h:21/x", "http://h:443/",
      "https://example.org/a%2Fb/..%2Fc", "http://h/a/./b", "http://h/a/../b", "http://h/a/.", "http://h/a/..",
      "http://h/%2e/b", "http://h/%2E%2e/b", "http://h/.%2e/b", "http://h/%2e./b", "http://h/a.b/..c/c../...",
      "http://h/.hidden/", "http://h//a//b", "http://h/a\\b", "https://example.org/?", "https://example.org/#",
      "http://h/x?#", "http://h/?a?b#c#d", "http://h/#a#b?c", "http://h/?q=a'b", "http://h/#a'b", "http://h/a'b",
      "http://h/%7e%zz?a=%ZZ", "http://h/%", "http://h/%41", "http://example.org/path%20with%20space/~user",
      "http://h/\"<>`{}|^'", "http://h/?\"<>`{}'", "http://h/#\"<>`{}", "http://h/a b", "http://h/?a b", "http://h/\x01",
      "http://h/ü", "http://h/?q=ü", "http://h/#ü", "http://h/a\tb", " http://h/", "http://h/ ", "HTTP://h/", "Http://h/",
      "http://H/", "http://Example.org/", "http://ex%41mple.com/", "http://a%20b/", "http://a<b/", "http://a!b/",
      "http://a$b/", "http://a_b.example/", "http://-a-.example/", "http://a..b/", "http://.a/", "http://a./",
      "http://u@h/", "http://u:@h/", "http://:p@h/", "http://@h/", "http://u:p:q@h/", "http://u@v@h/", "http://u%40v@h/",
      "http://u;x@h/", "http://u!$&'()*+,@h/", "http://u%zz:p%@h/", "http://us er@h/", "http://u\\v@h/", "http://u@/",
      "http:///h/", "http:/h/", "http:h", "http://", "http:", "", "example.org/x", "gopher://h/", "mailto:a@b.c",
      "magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567", "file:///etc/passwd", "socks5:proxy:1080",
      "socks5:///x", "http://h/x#", "http://h?x", "http://h#x", "https://h?q", "http://[::1", "http://[::1]x/",
      "http://h:99999999999999999999/", "http://999.1.1.1/", "http://1.2.3.4.5/", "http://4294967296/",
  };
  // Addresses made of parts, some in their normal form and some not, in many combinations.
  const char* schemes[] = {"http", "https", "ftp", "ftps", "ws", "wss", "socks5", "socks4a", "ftpes", "HTTP"};
  const char* userinfos[] = {"", "", "u@", "u:p@", ":p@", "u:@", "u%40x:p%3A@", "a%zz@", "u;v@", "u'v@"};
  const char* hosts[] = {"h.example", "h", "1.2.3.4", "01.2.3.4", "[::1]", "[2001:db8:0:0:1::1]", "xn--bcher-kva.example",
                         "a_b", "a-b.c", "H.example", "127.1", "h.example."};
  const char* ports[] = {"", "", ":8080", ":80", ":443", ":21", ":990", ":1080", ":0", ":00080", ":"};
  const char* paths[] = {"", "/", "/a/b.bin", "/a//b", "/a/./b", "/a/../b", "/%2e%2E/b", "/a%20b/%C3%BC", "/a b",
                         "/a'b|^", "/a\\b", "/~u/.x/..y", "/a%"};
  const char* queries[] = {"", "", "?", "?a=1&b=2", "?a'b", "?a b", "?a?b", "?%zz", "?{}`"};
  const char* fragments[] = {"", "", "#", "#top", "#a#b", "#a`b", "#a'b?c"};
  std::uint64_t seed = 7;
  const auto pick = [&seed](const auto& from) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return from[(seed >> 33) % std::size(from)];
  };
  for (int i = 0; i < 4000; ++i) {
    texts.push_back(std::string(pick(schemes)) + "://" + pick(userinfos) + pick(hosts) + pick(ports) + pick(paths) +
                    pick(queries) + pick(fragments));
  }
  for (const Case& c : kAbsolute) texts.emplace_back(c.input);
  for (const ErrorCase& c : kErrors) texts.emplace_back(c.input);
  std::size_t normal = 0;
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const auto parsed = Url::parse(text);
    expect_same(Url::parse_stored(text), parsed);
    if (!parsed) continue;
    // The form it is stored in.
    SCOPED_TRACE(parsed->href());
    expect_same(Url::parse_stored(parsed->href()), Url::parse(parsed->href()));
    ++normal;
  }
  EXPECT_GT(normal, 2000u);
}

}  // namespace


TEST(UrlPercentEncode, UnreservedAndKeptStay) {
  const struct {
    std::string_view text, kept, want;
  } cases[] = {
      {"", "", ""},
      {"AZaz09-._~", "", "AZaz09-._~"},
      {"a b/c%d+e", "", "a%20b%2Fc%25d%2Be"},
      {"user@host:pw", "", "user%40host%3Apw"},
      {"/home/r\xC3\xA9 s/a+b;c=d:e@f!$&'()*,", "/-._~!$&'()*+,;=:@", "/home/r%C3%A9%20s/a+b;c=d:e@f!$&'()*,"},
      {std::string_view("\0\x7f#?", 4), "#", "%00%7F#%3F"},
  };
  for (const auto& c : cases) EXPECT_EQ(url::percent_encode(c.text, c.kept), c.want) << c.text;
}
