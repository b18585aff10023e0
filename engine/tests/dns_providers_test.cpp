/*
 * Checks the provider table, the configs built from it, the NextDNS id check, the server list
 * parser and the local name rule by comparing returned values. The last three run through tables
 * of inputs, where SCOPED_TRACE names the failing one. Endpoint lists are compared as one string
 * made by text_of, so an expectation pins addresses, ports and order together.
 */
#include "engine/net/dns_providers.h"

#include <gtest/gtest.h>

namespace {

// The brackets keep an IPv6 address apart from its port: 2001:db8::1 with port 53 becomes
// [2001:db8::1]:53.
std::string text_of(const std::vector<asio::ip::tcp::endpoint>& list) {
  std::string out;
  for (const auto& ep : list) {
    if (!out.empty()) out += " ";
    out += ep.address().is_v6() ? "[" + ep.address().to_string() + "]" : ep.address().to_string();
    out += ":" + std::to_string(ep.port());
  }
  return out;
}

TEST(DnsProviders, Table) {
  ASSERT_EQ(dns::providers().size(), 5u);
  EXPECT_EQ(dns::providers()[0].key, "cloudflare");
  EXPECT_NE(dns::provider_by_name("cloudflare"), nullptr);
  EXPECT_EQ(dns::provider_by_name("Cloudflare"), nullptr);
  EXPECT_EQ(dns::provider_by_name("quad9")->display_name, "Quad9");
}

TEST(DnsProviders, Endpoints) {
  const auto& next = *dns::provider_by_name("nextdns");
  // The blanks around the id must be trimmed before it becomes a label in front of the TLS name.
  const auto tls = dns::provider_endpoint(next, dns::DnsTransport::Tls, "  a1b2c3 ", true, "NextDNS (DNS over TLS)");
  EXPECT_EQ(tls.kind, dns::DnsConfig::Kind::Tls);
  EXPECT_EQ(tls.server_name, "a1b2c3." + std::string(next.tls_name));
  EXPECT_EQ(text_of(tls.servers), "45.90.28.0:853 45.90.30.0:853 [2a07:a8c0::]:853 [2a07:a8c1::]:853");
  EXPECT_TRUE(tls.fallback);
  EXPECT_EQ(tls.label, "NextDNS (DNS over TLS)");
  EXPECT_EQ(dns::provider_endpoint(next, dns::DnsTransport::Tls, "", false, "").server_name, next.tls_name);
  const auto https = dns::provider_endpoint(next, dns::DnsTransport::Https, "a1b2c3", false, "");
  // Over HTTPS the id is a path segment, not a host label.
  EXPECT_EQ(https.url, std::string(next.doh_url) + "/a1b2c3");
  EXPECT_EQ(https.addresses.size(), 4u);
  const auto plain = dns::provider_endpoint(*dns::provider_by_name("google"), dns::DnsTransport::Plain, "a1b2c3", false, "");
  EXPECT_EQ(text_of(plain.servers), "8.8.8.8:53 8.8.4.4:53 [2001:4860:4860::8888]:53 [2001:4860:4860::8844]:53");
  const auto cf = dns::provider_endpoint(*dns::provider_by_name("cloudflare"), dns::DnsTransport::Https, "a1b2c3", false, "");
  EXPECT_EQ(cf.url, "https://cloudflare-dns.com/dns-query");  // the id is NextDNS's only
}

TEST(DnsProviders, NextDnsId) {
  for (const auto* good : {"", "  ", "abcdef", "ABC123", " 0a1B2c "}) {
    SCOPED_TRACE(good);
    EXPECT_TRUE(dns::is_valid_nextdns_id(good));
  }
  // Five digits, seven digits, and six characters with a non-hex letter.
  for (const auto* bad : {"abcde", "abcdef1", "abcdeg"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(dns::is_valid_nextdns_id(bad));
  }
}

TEST(DnsProviders, ServerLists) {
  struct Case {
    const char* name;
    const char* text;
    std::uint16_t port;
    std::string want;  // "!entry" for a failure
  };
  // The port is a default for entries without their own. An unbracketed 2001:db8::2 is read whole
  // as an address, so it gets 53. One bad entry fails the entire list.
  const Case cases[] = {
      {"mixed separators", "192.0.2.1, 192.0.2.2;;[2001:db8::1]", 53, "192.0.2.1:53 192.0.2.2:53 [2001:db8::1]:53"},
      {"own ports", "192.0.2.1:5353 [2001:db8::1]:853 2001:db8::2", 53, "192.0.2.1:5353 [2001:db8::1]:853 [2001:db8::2]:53"},
      {"CR LF lines and a trailing comma", "192.0.2.1\r\n192.0.2.2\r\n,", 853, "192.0.2.1:853 192.0.2.2:853"},
      {"a host name", "192.0.2.1 dns.example.com 192.0.2.3", 53, "!dns.example.com"},
      {"empty", "  ", 53, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = dns::parse_server_list(c.text, c.port);
    EXPECT_EQ(got ? text_of(*got) : "!" + got.error().entry, c.want);
  }
}

TEST(DnsProviders, LocalNames) {
  for (const auto* local : {"printer", "printer.", "nas.local", "home.arpa", "router.home.arpa", "localhost.", "",
                            "x.internal.", "box.lan"}) {
    SCOPED_TRACE(local);
    EXPECT_TRUE(dns::is_local_name(local));
  }
  // A suffix counts only at the end and on a label boundary: host.xlocal ends in "local" but not
  // in ".local".
  for (const auto* global : {"example.com", "lan.example.com", "host.xlocal", "home.arpa.example"}) {
    SCOPED_TRACE(global);
    EXPECT_FALSE(dns::is_local_name(global));
  }
}

}  // namespace
