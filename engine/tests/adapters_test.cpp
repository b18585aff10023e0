/*
 * Checks the path from a machine's raw interface records to a bound connection, on records and
 * adapters written by hand. adapters_from_records filters and merges the records into a list,
 * resolve_adapter matches a user's text against that list, and the AdapterChoice it gives is in
 * one of three states: none, a bare name, or a resolved adapter with at most one address per
 * family. The binding functions take that choice and a target and return either success or an
 * error, which display_adapter_error turns into the text compared here. A bare name stands for an
 * adapter that can't be used now, so binding with it fails instead of falling back to another
 * route.
 */
#include "engine/net/adapters.h"

#include "core/url.h"
#include "engine/net/internal/client_network.h"
#include "engine/tests/test_values.h"

#include <gtest/gtest.h>

namespace {

using engine_test::ip;

// Only eth0, wlan0 and tun6 survive the listing: lo is loopback and eth1 is down. eth0 names its
// fd00:: address before its global one, so a choice that merely took the first IPv6 address would
// be caught.
std::vector<net::AdapterInfo> sample_adapters() {
  return net::adapters_from_records({
      {.name = "lo", .index = 1, .loopback = true, .addresses = {ip("127.0.0.1"), ip("::1")}},
      {.name = "eth0", .index = 2, .addresses = {ip("192.0.2.7"), ip("fd00::7"), ip("2001:db8::7"), ip("fe80::7")}},
      {.name = "wlan0", .index = 3, .addresses = {ip("169.254.1.2"), ip("fe80::1")}},
      {.name = "tun6", .index = 4, .addresses = {ip("2001:db8::66")}},
      {.name = "eth1", .index = 5, .up = false, .addresses = {ip("198.51.100.9")}},
  });
}

// Four records shrink to one adapter: lo and down0 are left out, and the two eth0 records are
// merged by name although their indexes differ.
TEST(Adapters, ListingRules) {
  const auto list = net::adapters_from_records({
      {.name = "lo", .index = 1, .loopback = true, .addresses = {ip("127.0.0.1")}},
      {.name = "eth0", .index = 2, .addresses = {ip("127.0.0.2"), ip("0.0.0.0"), ip("192.0.2.1"), ip("::"), ip("::1")}},
      {.name = "eth0", .index = 9, .addresses = {ip("169.254.1.2"), ip("fe80::1"), ip("2001:db8::1")}},
      {.name = "down0", .index = 3, .up = false, .addresses = {ip("192.0.2.99")}},
  });
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "eth0");
  EXPECT_EQ(list[0].index, 2u);  // the first record's
  EXPECT_EQ(list[0].ipv4, std::vector{asio::ip::make_address_v4("192.0.2.1")});
  EXPECT_EQ(list[0].ipv6, std::vector{asio::ip::make_address_v6("2001:db8::1")});
  // Link-local addresses of both families share one list, apart from ipv4 and ipv6, so that a
  // choice by name doesn't pick them up.
  EXPECT_EQ(list[0].link_local, (std::vector{ip("169.254.1.2"), ip("fe80::1")}));
}

// A listing that keeps the loopback interface puts it last, with its own addresses; one that is
// down stays out.
TEST(Adapters, ListingKeepsLoopbackWhenAsked) {
  // lo stands first here on purpose, to show that the listing moves it behind eth0.
  const std::vector<net::InterfaceRecord> records{
      {.name = "lo", .index = 1, .loopback = true, .addresses = {ip("127.0.0.1"), ip("::1")}},
      {.name = "eth0", .index = 2, .addresses = {ip("192.0.2.7")}},
      {.name = "lo9", .index = 3, .loopback = true, .up = false, .addresses = {ip("127.0.0.9")}},
  };
  const auto list = net::adapters_from_records(records, net::Loopback::Kept);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "eth0");
  EXPECT_EQ(list[1].name, "lo");
  EXPECT_EQ(list[1].ipv4, std::vector{asio::ip::make_address_v4("127.0.0.1")});
  EXPECT_EQ(list[1].ipv6, std::vector{asio::ip::make_address_v6("::1")});
  // Without the second argument loopback is dropped, so the same records leave only eth0.
  EXPECT_EQ(net::adapters_from_records(records).size(), 1u);

  // The name can be found only because this list kept loopback.
  const auto by_name = net::resolve_adapter("lo", list);
  ASSERT_NE(by_name.adapter(), nullptr);
  EXPECT_EQ(by_name.adapter()->ipv4, asio::ip::make_address_v4("127.0.0.1"));
  // Servers on this computer stay exempt from the binding.
  EXPECT_TRUE(net::bind_for_address(by_name, ip("127.0.0.1")).has_value());
  // Other servers are refused at once, naming the adapter.
  for (const char* elsewhere : {"192.0.2.1", "2001:db8::1"}) {
    SCOPED_TRACE(elsewhere);
    const auto refused = net::bind_for_address(by_name, ip(elsewhere));
    ASSERT_FALSE(refused.has_value());
    // lo holds an address of both families, yet both targets are refused: a loopback address
    // doesn't count as a way to another computer, and the text is the one used for a missing
    // family.
    EXPECT_EQ(net::display_adapter_error(refused.error()),
              std::string(elsewhere) + " can't be reached through lo: it has no address of that kind (IPv4 or IPv6)");
  }
}

// Text is trimmed and compared without regard to case. A name gives the best address of each
// family, an address gives just itself and leaves the other family empty. Text that matches
// nothing usable survives as a name only, so the later error can show it.
TEST(Adapters, ResolveChoice) {
  const auto adapters = sample_adapters();
  struct Case {
    const char* name;
    const char* text;
    const char* label;  // "" for none; "~name" for name only
    const char* ipv4;
    const char* ipv6;
  };
  const Case cases[] = {
      {"empty", "  ", "", "", ""},
      {"name in other case with spaces", "  ETH0 ", "eth0", "192.0.2.7", "2001:db8::7"},  // global before ULA
      {"only link-local addresses", "wlan0", "~wlan0", "", ""},
      {"one of its addresses", "2001:db8::7", "eth0 (2001:db8::7)", "", "2001:db8::7"},
      {"its IPv4 address", "192.0.2.7", "eth0 (192.0.2.7)", "192.0.2.7", ""},
      {"a link-local address", "169.254.1.2", "wlan0 (169.254.1.2)", "169.254.1.2", ""},
      {"down adapter", "eth1", "~eth1", "", ""},
      {"unknown name", " nope ", "~nope", "", ""},
      {"unknown address", "203.0.113.1", "~203.0.113.1", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto choice = net::resolve_adapter(c.text, adapters);
    const std::string label = c.label;
    if (label.empty()) {
      EXPECT_TRUE(choice.is_none());
    } else if (label.front() == '~') {
      ASSERT_NE(choice.name_only(), nullptr);
      // The kept name is the trimmed text: " nope " becomes "nope".
      EXPECT_EQ(*choice.name_only(), label.substr(1));
    } else {
      ASSERT_NE(choice.adapter(), nullptr);
      const auto& a = *choice.adapter();
      EXPECT_EQ(a.label, label);
      // Resolving leaves this off; a caller that wants loopback bound too has to set it.
      EXPECT_FALSE(a.bind_loopback);
      // A family without an address is compared as an empty string, which is how the table writes
      // it.
      EXPECT_EQ(a.ipv4 ? a.ipv4->to_string() : "", c.ipv4);
      auto v6 = a.ipv6 ? a.ipv6->to_string() : "";
      EXPECT_EQ(v6, c.ipv6);
    }
  }
}

TEST(Adapters, LoopbackHosts) {
  for (const auto* host : {"[::1]", "LOCALHOST", "127.5.5.5", "localhost", "::1"}) {
    SCOPED_TRACE(host);
    EXPECT_TRUE(net::is_loopback_host(host));
  }
  for (const auto* host : {"::ffff:127.0.0.1", "localhost.", "example.com", "128.0.0.1", ""}) {
    SCOPED_TRACE(host);
    EXPECT_FALSE(net::is_loopback_host(host));
  }
}

// Builds a resolved choice directly, without a listing; std::nullopt leaves that family without an
// address.
net::AdapterChoice adapter(std::optional<const char*> v4, std::optional<const char*> v6, bool bind_loopback = false) {
  net::ResolvedAdapter a{.label = "eth9", .name = "eth9", .index = 9, .bind_loopback = bind_loopback};
  if (v4) a.ipv4 = asio::ip::make_address_v4(*v4);
  if (v6) a.ipv6 = asio::ip::make_address_v6(*v6);
  return net::AdapterChoice::resolved(a);
}

// Folds success and failure into one string, so a table row can hold either.
std::string check(const net::AdapterChoice& choice, const char* target) {
  auto r = net::bind_for_address(choice, ip(target));
  return r ? "ok" : net::display_adapter_error(r.error());
}

TEST(Adapters, BindingRule) {
  const auto both = adapter("192.0.2.1", "2001:db8::1");
  const auto only_v4 = adapter("192.0.2.1", std::nullopt);
  const auto only_v6 = adapter(std::nullopt, "2001:db8::1");
  const auto neither = adapter(std::nullopt, std::nullopt);
  // With bind_loopback set, the exemption for loopback targets is gone and ::1 needs an IPv6
  // address like any other target.
  const auto strict = adapter("192.0.2.1", std::nullopt, true);
  const auto family = [](const char* target) {
    return std::string(target) + " can't be reached through eth9: it has no address of that kind (IPv4 or IPv6)";
  };
  // A default-constructed choice is the "no adapter" state and restricts nothing.
  const net::AdapterChoice none, down = net::AdapterChoice::name_only("wlan0");
  const std::tuple<const char*, const net::AdapterChoice*, const char*, std::string> cases[] = {
      {"no adapter", &none, "2001:db8::9", "ok"},
      {"name only, loopback too", &down, "127.0.0.1", "the network adapter wlan0 is not connected"},
      {"both families, IPv4 target", &both, "198.51.100.1", "ok"},
      {"both families, IPv6 target", &both, "2001:db8::9", family("2001:db8::9")},
      {"only IPv4, IPv6 target", &only_v4, "2001:db8::9", family("2001:db8::9")},
      {"only IPv6, IPv4 target", &only_v6, "198.51.100.1", family("198.51.100.1")},
      {"only IPv6, IPv6 target", &only_v6, "2001:db8::9", "ok"},
      {"no address at all", &neither, "198.51.100.1", family("198.51.100.1")},
      {"loopback exempt", &only_v6, "127.0.0.1", "ok"},
      {"::1 exempt", &only_v4, "::1", "ok"},
      {"loopback bound too", &strict, "::1", family("::1")},
  };
  for (const auto& [name, choice, target, want] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(check(*choice, target), want);
  }
  const std::vector<asio::ip::address> mixed = {ip("2001:db8::9"), ip("198.51.100.1"), ip("127.0.0.1")};
  // The order of what remains is kept.
  EXPECT_EQ(net::keep_reachable_addresses(only_v4, mixed), (std::vector{ip("198.51.100.1"), ip("127.0.0.1")}));
  // A name-only choice filters nothing, although binding with it fails, as the table shows for
  // 127.0.0.1. The list therefore doesn't become empty here, and the refusal is left to the
  // binding.
  EXPECT_EQ(net::keep_reachable_addresses(down, mixed), mixed);
}

// A host name has no address family yet, so it passes even where only IPv4 is available; an
// address written in the URL is judged at once. A name-only choice fails for both kinds of host.
TEST(Adapters, BindForHost) {
  const auto only_v4 = adapter("192.0.2.1", std::nullopt);
  const auto check_host = [](const net::AdapterChoice& choice, const char* text) {
    // The parse result is dereferenced unchecked, so the texts given here must be valid URLs.
    auto r = net::bind_for_host(choice, *url::Url::parse(text));
    return r ? std::string("ok") : net::display_adapter_error(r.error());
  };
  EXPECT_EQ(check_host(only_v4, "http://example.com/x"), "ok");
  EXPECT_EQ(check_host(only_v4, "http://[2001:db8::5]/x"),
            "2001:db8::5 can't be reached through eth9: it has no address of that kind (IPv4 or IPv6)");
  EXPECT_EQ(check_host(net::AdapterChoice::name_only("eth7"), "http://example.com/"),
            "the network adapter eth7 is not connected");
}

TEST(Adapters, ClientSettings) {
  const auto only_v4 = adapter("192.0.2.1", std::nullopt);
  auto bound = net::apply_bind({}, only_v4, false);
  ASSERT_TRUE(bound);
  // The setting carries the adapter's name, not its address 192.0.2.1.
  EXPECT_EQ(bound->interface, "if!eth9");
  // With the last argument true a usable adapter is left out of the settings.
  auto local = net::apply_bind({}, only_v4, true);
  ASSERT_TRUE(local);
  EXPECT_EQ(local->interface, "");
  // The same argument doesn't rescue a name-only choice: that is refused before any exemption
  // counts.
  auto down = net::apply_bind({}, net::AdapterChoice::name_only("eth7"), true);
  ASSERT_FALSE(down);
  EXPECT_EQ(net::display_adapter_error(down.error()), "the network adapter eth7 is not connected");
  // Addresses are joined by commas, and IPv6 ones get brackets because their colons would blend
  // with those that separate host, port and addresses.
  EXPECT_EQ(dns::resolve_entry("example.com", 8080, {ip("192.0.2.1"), ip("2001:db8::1")}),
            "example.com:8080:192.0.2.1,[2001:db8::1]");
}

}  // namespace
