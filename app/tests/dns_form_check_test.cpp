// The check of the DNS keys: the first problem in the user's words, or the resolver's choice the
// saved keys become.
#include <gtest/gtest.h>

#include "app/dns/dns_form_check.h"

namespace {

using options::DnsFormKeys;
using Kind = dns::DnsConfig::Kind;

// Mode 1 is plain DNS, mode 2 needs a certificate name and mode 3 an https address. The provider
// "mine" matches no built-in one, so the typed servers are what gets checked.
DnsFormKeys own(std::uint8_t mode, std::string servers, std::string tls_name = {}, std::string doh = {}) {
  return {.mode = mode, .provider = "mine", .servers = std::move(servers), .tls_name = std::move(tls_name),
          .doh_url = std::move(doh)};
}

TEST(DnsFormCheck, ProblemsComeInTheirOrder) {
  const struct {
    DnsFormKeys keys;
    const char* problem;
  } kCases[] = {
      {own(1, "9.9.9.9, resolver.lan"), "\"resolver.lan\" isn't an IP address."},
      {own(1, "  "), "Type at least one server address."},
      {own(2, "", ""), "Type at least one server address."},
      {own(2, "9.9.9.9", " "), "Type the name the server's certificate shows."},
      {own(3, "", "", "http://dns.example/q"), "Type the server's https:// address."},
      {own(3, "", "", "HTTPS://dns.example/q"), "Type the server's https:// address."},
      {own(3, "1.1.1.1 nope", "", "https://dns.example/q"), "\"nope\" isn't an IP address."},
      {{.mode = 1, .provider = "nextdns"}, "NextDNS isn't offered as plain DNS."},
      {{.mode = 2, .provider = "nextdns", .nextdns_id = "abcde"}, "A NextDNS configuration ID is six letters and digits (0-9, a-f)."},
      {{.mode = 2, .provider = "nextdns", .nextdns_id = "abcdeg"}, "A NextDNS configuration ID is six letters and digits (0-9, a-f)."},
  };
  for (const auto& c : kCases) {
    const auto checked = options::check_dns_form(c.keys);
    // The error may be read only when the check gave no choice, so the test must stop here if a
    // bad form was accepted.
    ASSERT_FALSE(checked) << c.problem;
    EXPECT_EQ(checked.error(), c.problem);
  }
}

TEST(DnsFormCheck, GoodFormsGiveTheResolversChoice) {
  // Commas and semicolons may be mixed. An IPv6 address needs brackets to carry a port, and an
  // address without a port gets 53.
  const auto plain = options::check_dns_form(own(1, "9.9.9.9,[2620:fe::fe]:5353;1.1.1.1"));
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_EQ(plain->kind, Kind::Plain);
  ASSERT_EQ(plain->servers.size(), 3U);
  EXPECT_EQ(plain->servers[0].port(), 53);
  EXPECT_EQ(plain->servers[1].port(), 5353);
  EXPECT_EQ(plain->label, "your DNS (plain DNS)");

  const auto https = options::check_dns_form(own(3, "", "", " https://dns.example/q "));
  ASSERT_TRUE(https) << https.error();
  EXPECT_EQ(https->kind, Kind::Https);
  EXPECT_EQ(https->url, "https://dns.example/q");

  // The ID is accepted in capitals but lowered before it becomes the first label of the server
  // name.
  const auto next = options::check_dns_form({.mode = 2, .provider = "nextdns", .nextdns_id = "AB12CD"});
  ASSERT_TRUE(next) << next.error();
  EXPECT_TRUE(next->server_name.starts_with("ab12cd.")) << next->server_name;

  // Mode 0 needs no other key.
  EXPECT_EQ(options::check_dns_form({.mode = 0})->kind, Kind::System);
  // A key in another case is the user's own servers.
  const auto capital = options::check_dns_form({.mode = 1, .provider = "Cloudflare"});
  ASSERT_FALSE(capital);
  EXPECT_EQ(capital.error(), "Type at least one server address.");
}

}  // namespace
