#include "mcp/app_channel.h"

#include "ipc/channel_listener.h"
#include "ipc/inbox.h"
#include "testing/temp_folder.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A burst of calls against a program that answers one request at a time and slowly: every call
// still gets the program's answer. Sent all at once onto the channel, the later ones would wait in
// its backlog past the client's read deadline and be reported as timed out, though the program
// went on to take them.
TEST(IpcChannel, ABurstOfCallsIsAnsweredInTurn) {
  const fixture::TempFolder dir("zd-mcp-channel");
  ::setenv("VORQ_DATA_DIR", (dir.path() / "data").c_str(), 1);
  auto [tx, rx] = ipc::handoff_queue();
  auto listener = ipc::ChannelListener::start(ipc::AppInbox{.queue = tx, .wake = [] {}, .hand_offs_answered = true});
  ASSERT_TRUE(listener) << listener.error().message;

  constexpr int kCalls = 64;
  std::atomic<bool> done{false};
  std::thread app([&rx, &done] {
    while (!done) {
      auto h = rx.recv_for(100ms);
      if (!h || !h->answer) continue;
      std::this_thread::sleep_for(40ms);  // the program's work on each request, one at a time
      std::move(*h->answer).send("ok");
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
  for (int i = 0; i < kCalls; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(replies[static_cast<std::size_t>(i)].has_value()) << replies[static_cast<std::size_t>(i)].error();
    EXPECT_EQ(*replies[static_cast<std::size_t>(i)], "ok");
  }
  ::unsetenv("VORQ_DATA_DIR");
}

}  // namespace
