/*
 * Tests the adapter watcher against a real link without touching the machine's own network. The
 * parent test starts this same binary again inside a new network namespace, with an environment
 * variable that unlocks the child test. The child builds a veth pair, cuts and restores its far
 * end, and checks both the reported state and the logged lines.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "core/log.h"
#include "scheduler/netwatch.h"
#include "testing/child_process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

void ip(std::vector<std::string> args, const fs::path& log) {
  args.insert(args.begin(), "/usr/sbin/ip");
  // ASSERT needs a function returning void, and it leaves only this helper: after a failed command
  // the calling test carries on.
  ASSERT_EQ(fixture::run_child(args, log, ""), 0) << fixture::read_text_file(log);
}

// Runs inside a private network namespace (see below): a veth pair whose far end goes down and up.
TEST(NetWatchChild, CableOutAndBackIn) {
  // Without the variable the test would add links to whatever namespace the runner is in.
  if (std::getenv("ZD_NETNS_CHILD") == nullptr) GTEST_SKIP() << "only run by NetWatch.VethInPrivateNamespace";
  const fs::path dir = fixture::make_temp_folder("netns");
  const fs::path log = dir / "ip.log";
  ip({"link", "add", "zdt0", "type", "veth", "peer", "name", "zdt1"}, log);
  ip({"addr", "add", "10.9.8.7/24", "dev", "zdt0"}, log);
  ip({"link", "set", "zdt1", "up"}, log);
  ip({"link", "set", "zdt0", "up"}, log);

  logging::init("info");
  std::mutex mutex;
  std::vector<std::string> lines;
  logging::add_line_sink([&](std::string_view line) {
    if (line.find("zarodownload::netwatch") == std::string_view::npos) return;
    // The watcher may log from a thread other than the test's, so the lines are guarded.
    std::lock_guard lock(mutex);
    // Cuts off the prefix before the message. A watcher line without these words would make substr
    // throw.
    lines.emplace_back(line.substr(line.find("network adapter")));
  });
  // A veth end counts once its carrier is on, which the kernel reports a moment after "up".
  const auto carrier_deadline = steady_clock::now() + seconds(10);
  auto by_address = netwatch::adapter_state("10.9.8.7");
  while (by_address.adapter() == nullptr && steady_clock::now() < carrier_deadline) {
    std::this_thread::sleep_for(milliseconds(10));
    by_address = netwatch::adapter_state("10.9.8.7");
  }
  ASSERT_NE(by_address.adapter(), nullptr);
  EXPECT_EQ(by_address.adapter()->label, "zdt0 (10.9.8.7)");

  netwatch::NetWatch watch;
  // The odd case and the blanks show that the setting is matched loosely. This call also fixes the
  // starting state as up, so the next change is the loss of the cable.
  ASSERT_NE(watch.current(" ZDT0 ", {}).adapter(), nullptr);
  const auto wait_until = [&](auto done) {
    const auto deadline = steady_clock::now() + seconds(10);
    while (!done(watch.current(" ZDT0 ", {})) && steady_clock::now() < deadline) {
      std::this_thread::sleep_for(milliseconds(10));
    }
    // Asks once more after the loop, so a change that lands right at the deadline still counts.
    return done(watch.current(" ZDT0 ", {}));
  };
  ip({"link", "set", "zdt1", "down"}, log);
  // Taking down the far end removes the carrier from zdt0, and the choice falls back to the bare
  // name.
  EXPECT_TRUE(wait_until([](const net::AdapterChoice& c) { return c.name_only() != nullptr; }));
  ip({"link", "set", "zdt1", "up"}, log);
  EXPECT_TRUE(wait_until([](const net::AdapterChoice& c) { return c.adapter() != nullptr; }));
  std::lock_guard lock(mutex);
  // Two changes, two lines: the state found at the start is not logged.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "network adapter: zdt0 down");
  EXPECT_TRUE(lines[1].starts_with("network adapter: zdt0 Some(10.9.8.7) ")) << lines[1];
  fs::remove_all(dir);
}

// The watcher against a real link, in a network namespace of its own (needs root, as in CI).
TEST(NetWatch, VethInPrivateNamespace) {
  if (!fs::exists("/usr/bin/unshare") || !fs::exists("/usr/sbin/ip")) GTEST_SKIP() << "unshare or ip missing";
  const fs::path dir = fixture::make_temp_folder("netns-parent");
  // Tries a harmless command first, so a user without the right to make namespaces gets a skip and
  // not a failure.
  if (fixture::run_child({"/usr/bin/unshare", "-n", "/bin/true"}, dir / "probe", "") != 0) {
    fs::remove_all(dir);
    GTEST_SKIP() << "no network namespaces for this user";
  }
  const int status = fixture::run_child({"/usr/bin/env", "ZD_NETNS_CHILD=1", "/usr/bin/unshare", "-n",
                                         fs::read_symlink("/proc/self/exe").string(),
                                         "--gtest_filter=NetWatchChild.CableOutAndBackIn"},
                                        dir / "child", "");
  EXPECT_EQ(status, 0) << fixture::read_text_file(dir / "child");
  fs::remove_all(dir);
}

}  // namespace
