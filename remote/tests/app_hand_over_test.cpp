// The hand-over of a request to the application and the service's 5 s wait: whoever comes first,
// the application taking the request or the service giving up, wins, and the other side sees it.
// A request the application took is carried out and its answer reaches the client; one the service
// gave up on (the client got 503) is never carried out.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "ipc/inbox.h"
#include "remote/internal/service_core.h"

namespace {

using namespace std::chrono_literals;

struct HandOverTest : ::testing::Test {
  HandOverTest() {
    auto [queue, receiver] = ipc::handoff_queue();
    requests.emplace(std::move(receiver));
    core->inbox = ipc::AppInbox{.queue = queue, .wake = [this] {
                                  if (on_wake) on_wake();
                                }};
    core->answer_limit = 0ms;  // the service's wait ends as soon as it begins
  }

  // The application's step up to the point where it has decided to carry the request out.
  std::optional<ipc::HandOff> app_takes() {
    auto h = requests->try_recv();
    if (!h || !h->answer || !h->answer->take()) return std::nullopt;
    return h;
  }

  std::shared_ptr<remote::ServiceCore> core = std::make_shared<remote::ServiceCore>();
  std::optional<ipc::HandOffReceiver> requests;
  std::function<void()> on_wake;
};

ipc::LaunchRequest list_request() {
  ipc::LaunchRequest r;
  r.query = "list";
  return r;
}

TEST_F(HandOverTest, AppTakesFirstThenPausesTheServiceWaitsForItsAnswer) {
  // The step runs on the wake-up, before the service starts waiting, takes the request and then
  // pauses; its answer comes only after the test lets it go on.
  std::promise<ipc::HandOff> taken;
  on_wake = [&] {
    auto h = app_takes();
    ASSERT_TRUE(h.has_value());
    taken.set_value(std::move(*h));
  };
  auto asked = std::async(std::launch::async, [&] { return core->ask_app(list_request()); });
  auto h = taken.get_future().get();
  // The service's wait has (or soon will have) passed its limit; the taken request is still owed
  // its answer.
  EXPECT_EQ(asked.wait_for(0ms), std::future_status::timeout);
  std::thread resumed([h = std::move(h)]() mutable { std::move(*h.answer).send(R"({"downloads":[]})"); });
  EXPECT_EQ(asked.get(), R"({"downloads":[]})");
  resumed.join();
}

TEST_F(HandOverTest, ServiceGivesUpFirstTheAppDropsTheRequest) {
  EXPECT_EQ(core->ask_app(list_request()), std::nullopt);  // the client is told 503 "no-answer"
  EXPECT_FALSE(app_takes().has_value());                   // so the application never carries it out
}

TEST_F(HandOverTest, AppTakesAndDropsWithoutAnswer) {
  on_wake = [&] {
    auto h = app_takes();
    ASSERT_TRUE(h.has_value());
  };  // the hand-off, and its answer sender, end here unsent
  EXPECT_EQ(core->ask_app(list_request()), std::nullopt);
}

TEST(AnswerSlot, TakeAndGiveUpExcludeEachOther) {
  {
    auto [sender, receiver] = ipc::answer_slot();
    EXPECT_TRUE(sender.take());
    EXPECT_FALSE(receiver.give_up());
    EXPECT_FALSE(sender.abandoned());
    std::move(sender).send("a");
    EXPECT_EQ(receiver.wait(), "a");
  }
  {
    auto [sender, receiver] = ipc::answer_slot();
    EXPECT_TRUE(receiver.give_up());
    EXPECT_TRUE(sender.abandoned());
    EXPECT_FALSE(sender.take());
  }
}

}  // namespace
