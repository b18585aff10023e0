/*
 * Checks the command line's value parsers on accepted input and on the exact error texts a user
 * sees. Integers, connection counts, file numbers, checksums, DNS choices, headers and URLs each
 * have their own test, with tables where many inputs share one check. The parsers keep no state
 * between calls, so the cases do not depend on their order.
 */
#include "cli/value_parsers.h"

#include "core/utf8.h"
#include <gtest/gtest.h>

namespace cli {
namespace {

TEST(ValueParsers, Integers) {
  const std::pair<const char*, std::expected<std::uint64_t, std::string>> kCases[] = {
      {"0", 0},
      {"+42", 42},
      {"18446744073709551615", 18446744073709551615ull},
      {"", std::unexpected("cannot parse integer from empty string")},
      {"+", std::unexpected("invalid digit found in string")},
      {"-1", std::unexpected("invalid digit found in string")},
      {"1 ", std::unexpected("invalid digit found in string")},
      {"18446744073709551616", std::unexpected("number too large to fit in target type")},
  };
  for (const auto& [text, want] : kCases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parse_u64(text), want);
  }
  EXPECT_EQ(parse_connections("1"), 1u);
  EXPECT_EQ(parse_connections("+128"), 128u);
  // Unlike parse_u64, this parser reads a minus sign, so the message can name the range instead of
  // a bad digit.
  EXPECT_EQ(parse_connections("-1"), std::unexpected(std::string("-1 is not in 1..=128")));
  EXPECT_EQ(parse_connections("99999999999999999999"),
            std::unexpected(std::string("number too large to fit in target type")));
  EXPECT_EQ(parse_file_numbers("0,2"), (std::vector<std::uint64_t>{0, 2}));
  // The comma promises another number, so the empty piece after it is an error and is not dropped.
  EXPECT_EQ(parse_file_numbers("0,"), std::unexpected(std::string("cannot parse integer from empty string")));
}

TEST(ValueParsers, Checksum) {
  const std::string digest(64, 'A');
  EXPECT_EQ(parse_checksum_option("sha256:" + digest)->algo, verify::HashAlgo::Sha256);
  // Without a prefix the digest's length picks the algorithm: 64 hex digits mean SHA-256, 32 mean
  // MD5. A prefix that contradicts the length is refused, as the last check shows.
  EXPECT_EQ(parse_checksum_option(digest)->algo, verify::HashAlgo::Sha256);
  EXPECT_EQ(parse_checksum_option(std::string(32, 'f'))->algo, verify::HashAlgo::Md5);
  EXPECT_FALSE(parse_checksum_option("md5:" + digest));
}

TEST(ValueParsers, Dns) {
  using Kind = dns::DnsConfig::Kind;
  // Columns are input, kind, label and number of servers. The label keeps the transport as typed,
  // hence "(HTTPS)" in one row and "(plain)" in another.
  const std::tuple<const char*, Kind, const char*, std::size_t> kCases[] = {
      {"", Kind::System, "", 0},
      {" SYSTEM ", Kind::System, "", 0},
      {"Cloudflare-HTTPS", Kind::Https, "Cloudflare (HTTPS)", 0},
      {"google-plain", Kind::Plain, "Google (plain)", 4},
      {"https://dns.example/dns-query", Kind::Https, "https://dns.example/dns-query", 0},
      {"9.9.9.9,149.112.112.112", Kind::Plain, "9.9.9.9,149.112.112.112", 2},
  };
  for (const auto& [text, kind, label, servers] : kCases) {
    SCOPED_TRACE(text);
    const auto d = parse_dns_option(text);
    ASSERT_TRUE(d) << d.error();
    EXPECT_EQ(d->kind, kind);
    EXPECT_EQ(d->label, label);
    EXPECT_EQ(d->servers.size(), servers);
    EXPECT_FALSE(d->fallback);
  }
  const auto plain = parse_dns_option("9.9.9.9");
  // An address without a port gets the plain DNS port.
  EXPECT_EQ(plain->servers.front().port(), 53);
  EXPECT_EQ(parse_dns_option("nextdns-plain"), std::unexpected(std::string("NextDNS isn't offered as plain")));
  EXPECT_EQ(parse_dns_option("quad9-udp"), std::unexpected(std::string("`udp`: plain, tls or https")));
  // The part before the dash names no provider, so the whole text is tried as a server list and
  // the error quotes it from there.
  EXPECT_EQ(parse_dns_option("foo-bar"),
            std::unexpected(std::string("`foo-bar`: not a DNS server's address, a service or an https:// address")));
}

TEST(ValueParsers, Headers) {
  // Blanks around name and value go, while repeated names stay separate and in order.
  EXPECT_EQ(parse_headers({" Accept-Language :  fr ", "X: 1", "X: 2"}),
            (http::HeaderList{{"Accept-Language", "fr"}, {"X", "1"}, {"X", "2"}}));
  EXPECT_EQ(parse_headers({"Accept-Language"}),
            std::unexpected(std::string("header `Accept-Language` needs `Name: value`")));
  EXPECT_EQ(parse_headers({"Bad Name: x"}), std::unexpected(std::string("invalid HTTP header name")));
  EXPECT_EQ(parse_headers({": x"}), std::unexpected(std::string("invalid HTTP header name")));
  EXPECT_EQ(parse_headers({"A: x\x01y"}), std::unexpected(std::string("failed to parse header value")));
  // Bytes above 0x7F and a tab inside the value are allowed; the control byte 0x01 above is not.
  EXPECT_EQ(parse_headers({"A: caf\xc3\xa9\tx"}), (http::HeaderList{{"A", "caf\xc3\xa9\tx"}}));
}

TEST(ValueParsers, Url) {
  EXPECT_EQ(parse_url_option("ftp://127.0.0.1/x")->scheme(), "ftp");
  EXPECT_EQ(parse_url_option("not-a-url"), std::unexpected(std::string("relative URL without a base")));
  // The capital M shows that the scheme is matched without regard to case.
  EXPECT_EQ(parse_url_option("Magnet:?xt=urn:btih:a2bc5f702ea0923d02aee5e73918ce8e6dd3c493"),
            std::unexpected(std::string("a magnet link: download it with `torrent-get`")));
  // 0xC3 opens a two-byte sequence, so it is invalid alone and valid when 0xA9 follows.
  EXPECT_FALSE(utf8::valid("\xc3"));
  EXPECT_TRUE(utf8::valid("caf\xc3\xa9"));
}

}  // namespace
}  // namespace cli
