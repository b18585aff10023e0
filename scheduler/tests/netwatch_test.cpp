/*
 * Tests the watcher's texts, its lookup of a setting and its handling of changes. The last test
 * replaces the system's adapter list with a function reading a shared, locked state, then changes
 * that state between polls. Log lines and repaints are collected on the side, because the
 * background watcher may act at the same time as the explicit polls.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "core/log.h"
#include "scheduler/netwatch.h"

namespace {

net::AdapterChoice resolved(std::string name, std::optional<std::string> v4) {
  net::ResolvedAdapter a;
  // The label is copied before the name is moved from; the other way round it could end up empty.
  a.label = name;
  a.name = std::move(name);
  if (v4) a.ipv4 = asio::ip::make_address_v4(*v4);
  return net::AdapterChoice::resolved(std::move(a));
}

TEST(NetWatch, DescribesEachForm) {
  EXPECT_EQ(netwatch::describe({}), "any");
  EXPECT_EQ(netwatch::describe(net::AdapterChoice::name_only("eth1")), "eth1 down");
  EXPECT_EQ(netwatch::describe(resolved("eth0", "10.0.0.2")), "eth0 Some(10.0.0.2) None");
  EXPECT_TRUE(netwatch::same_state(resolved("eth0", "10.0.0.2"), resolved("eth0", "10.0.0.2")));
  // The name alone does not decide: an adapter that is up differs from the same one known by name
  // only.
  EXPECT_FALSE(netwatch::same_state(resolved("eth0", "10.0.0.2"), net::AdapterChoice::name_only("eth0")));
}

TEST(NetWatch, BlankSettingIsAnyWithoutListing) {
  EXPECT_TRUE(netwatch::adapter_state("  \t").is_none());
  const auto adapters = net::list_adapters();
  if (adapters.empty()) GTEST_SKIP() << "no connected adapter here";
  std::string shouted = adapters.front().name;
  // The cast to unsigned char is needed because toupper is undefined for negative values.
  for (char& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const auto chosen = netwatch::adapter_state("  " + shouted + " ");
  ASSERT_NE(chosen.adapter(), nullptr);
  EXPECT_EQ(chosen.adapter()->name, adapters.front().name);
  // An unknown name is kept as a name, and does not turn into "any".
  EXPECT_EQ(netwatch::adapter_state("no-such-adapter").name_only() != nullptr, true);
}

// The watcher's changes: logged once each, with a repaint; a poll for a name no longer chosen is
// dropped.
TEST(NetWatch, ChangesAreLoggedOnceAndStalePollsDropped) {
  struct World {
    std::mutex mutex;
    net::AdapterChoice eth0 = resolved("eth0", "10.0.0.2");
    std::function<void()> during_listing;
  };
  // The lister holds its own share of the state, so the state lives as long as the lister does.
  auto world = std::make_shared<World>();
  netwatch::NetWatch watch([world](std::string_view name) -> net::AdapterChoice {
    std::function<void()> hook;
    net::AdapterChoice state;
    {
      std::lock_guard lock(world->mutex);
      // Taking the hook out under the lock makes it run once, however many listings follow.
      hook = std::exchange(world->during_listing, {});
      state = name == "eth0" ? world->eth0 : net::AdapterChoice{};
    }
    // Runs after the lock is released: the hook calls back into the watcher, and a nested listing
    // would otherwise wait for a mutex this thread already holds.
    if (hook) hook();
    return state;
  });
  auto repaints = std::make_shared<std::atomic<int>>(0);
  logging::init("info");
  std::vector<std::string> lines;
  std::mutex lines_mutex;
  const auto sink = logging::add_line_sink([&](std::string_view line) {
    if (line.find("zarodownload::netwatch") == std::string_view::npos) return;
    std::lock_guard lock(lines_mutex);
    lines.emplace_back(line.substr(line.find("network adapter")));
  });
  EXPECT_NE(watch.current("eth0", [repaints] { ++*repaints; }).adapter(), nullptr);
  {
    std::lock_guard lock(world->mutex);
    world->eth0 = net::AdapterChoice::name_only("eth0");
  }
  watch.poll_once();
  // The second poll finds the same state and must add no line; the count of 1 below depends on it.
  watch.poll_once();
  EXPECT_EQ(watch.current("eth0", {}).name_only() != nullptr, true);
  {
    std::lock_guard lock(world->mutex);
    world->eth0 = resolved("eth0", "10.0.0.3");
    // Changes the chosen name in the middle of a listing, after the eth0 state was read but before
    // it is returned.
    world->during_listing = [&watch] { static_cast<void>(watch.current("wlan0", {})); };
  }
  watch.poll_once();  // the user chose wlan0 meanwhile: this poll's eth0 result is dropped
  EXPECT_TRUE(watch.current("wlan0", {}).is_none());
  // The sink refers to local variables, so it goes before they do.
  logging::remove_sink(sink);
  std::lock_guard lock(lines_mutex);
  // The background watcher may have seen the change first; either way it is logged once.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "network adapter: eth0 down"), 1);
  EXPECT_GE(repaints->load(), 1);
}

}  // namespace
