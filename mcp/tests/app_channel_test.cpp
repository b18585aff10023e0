#include "mcp/app_channel.h"

#include "ipc/channel_listener.h"
#include "ipc/inbox.h"
#include "testing/temp_folder.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The local ports of this machine's open TCP connections to 127.0.0.1:`port` (the callers' ends).
std::set<unsigned> callers_of(std::uint16_t port) {
  std::set<unsigned> out;
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    if (state != "01") continue;  // established only
    // To the channel's own address and port: another test's server may have the same port on
    // another loopback address.
    if (remote != fmt::format("0100007F:{:04X}", port)) continue;
    out.insert(static_cast<unsigned>(std::stoul(local.substr(local.size() - 4), nullptr, 16)));
  }
  return out;
}

// A burst of calls against a program that answers one request at a time and slowly: every call
// still gets the program's answer. Sent all at once onto the channel, the later ones would wait in
// its backlog past the client's read deadline and be reported as timed out, though the program
// went on to take them. The calls share a few kept connections (one per call in flight) instead
// of opening one each.
TEST(IpcChannel, ABurstOfCallsIsAnsweredInTurnOverAFewConnections) {
  const fixture::TempFolder dir("zd-mcp-channel");
  ::setenv("VORQ_DATA_DIR", (dir.path() / "data").c_str(), 1);
  auto [tx, rx] = ipc::handoff_queue();
  auto listener = ipc::ChannelListener::start(ipc::AppInbox{.queue = tx, .wake = [] {}, .hand_offs_answered = true});
  ASSERT_TRUE(listener) << listener.error().message;

  constexpr int kCalls = 64;
  std::atomic<bool> done{false};
  std::set<unsigned> callers;
  const std::uint16_t port = (*listener)->endpoint().port;
  std::thread app([&rx, &done] {
    while (!done) {
      auto h = rx.recv_for(100ms);
      if (!h || !h->answer) continue;
      std::this_thread::sleep_for(40ms);  // the program's work on each request, one at a time
      std::move(*h->answer).send("ok");
    }
  });
  // The callers' connections are counted beside the program, not in its turn: reading the
  // machine's connection table takes long on a loaded machine and would slow the program's
  // answers past the channel's wait.
  std::size_t most_at_once = 0;
  std::thread count([&done, &callers, &most_at_once, port] {
    while (!done) {
      // The table is read a bucket at a time while it changes: a connection closed behind the
      // reading and its replacement opened ahead of it are both in one read. Those in two reads
      // one after the other were open together (each over the time between the reads).
      std::set<unsigned> first = callers_of(port);
      std::set<unsigned> second = callers_of(port);
      std::size_t both = 0;
      for (const unsigned p : first) both += second.count(p);
      most_at_once = std::max(most_at_once, both);
      callers.merge(first);
      callers.merge(second);
      std::this_thread::sleep_for(10ms);
    }
  });
  std::vector<std::expected<std::string, std::string>> replies(kCalls);
  std::vector<std::thread> calls;
  mcp::IpcChannel channel;
  for (int i = 0; i < kCalls; ++i) {
    calls.emplace_back([&, i] {
      replies[static_cast<std::size_t>(i)] =
          channel.send(mcp::add_request("https://a.example/" + std::to_string(i), std::nullopt, std::nullopt, true));
    });
  }
  for (auto& call : calls) call.join();
  done = true;
  app.join();
  count.join();
  for (int i = 0; i < kCalls; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(replies[static_cast<std::size_t>(i)].has_value()) << replies[static_cast<std::size_t>(i)].error();
    EXPECT_EQ(*replies[static_cast<std::size_t>(i)], "ok");
  }
  // At most one connection per call in flight at any time, and far fewer connections than calls
  // (on a loaded machine a kept connection the service closed is opened again).
  EXPECT_GE(callers.size(), 1u);
  EXPECT_LE(most_at_once, static_cast<std::size_t>(mcp::kRequestsInFlight));
  EXPECT_LE(callers.size(), static_cast<std::size_t>(kCalls / 2));
  ::unsetenv("VORQ_DATA_DIR");
}

}  // namespace
