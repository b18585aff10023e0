// The answer slot of a request waited for: the answer kept for the waiting thread, or handed on
// by the thread that sends it while the waiting thread asks so.
#include "ipc/inbox.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

struct Delivery {
  std::optional<std::string> answer;
  std::thread::id thread;
};

}  // namespace

// While delivery is asked for, the answer goes to it on the sending thread and nothing is kept;
// once delivery is taken back first, nothing is delivered and the waits get the answer as before.
TEST(AnswerSlot, TheAnswerIsDeliveredOnTheSendingThreadWhileDeliveryIsAskedFor) {
  enum class Way { Send, DropUnsent, SentBeforeDelivery, DeliveryEndedFirst };
  const struct {
    Way way;
    bool delivered;
    std::optional<std::string> delivered_answer;
    std::optional<std::string> waited_answer;
    bool on_sending_thread;
  } cases[] = {
      {Way::Send, true, "ok", std::nullopt, true},
      {Way::DropUnsent, true, std::nullopt, std::nullopt, true},
      // Already there: delivered at once, on the thread asking for delivery.
      {Way::SentBeforeDelivery, true, "ok", std::nullopt, false},
      {Way::DeliveryEndedFirst, false, std::nullopt, "ok", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.way));
    auto [sender, receiver] = ipc::answer_slot();
    std::vector<Delivery> deliveries;
    const auto deliver = [&deliveries](std::optional<std::string> answer) {
      deliveries.push_back({std::move(answer), std::this_thread::get_id()});
    };
    std::thread::id sending_thread;
    const auto send_elsewhere = [&sending_thread](ipc::AnswerSender s, bool drop) {
      std::thread t([s = std::move(s), drop]() mutable {
        if (drop) {
          ipc::AnswerSender gone = std::move(s);
        } else {
          std::move(s).send("ok");
        }
      });
      sending_thread = t.get_id();
      t.join();
    };
    switch (c.way) {
      case Way::Send:
      case Way::DropUnsent:
        receiver.deliver_to(deliver);
        send_elsewhere(std::move(sender), c.way == Way::DropUnsent);
        break;
      case Way::SentBeforeDelivery:
        send_elsewhere(std::move(sender), false);
        receiver.deliver_to(deliver);
        break;
      case Way::DeliveryEndedFirst:
        receiver.deliver_to(deliver);
        EXPECT_FALSE(receiver.end_delivery());
        send_elsewhere(std::move(sender), false);
        break;
    }
    EXPECT_EQ(receiver.end_delivery(), c.delivered);
    ASSERT_EQ(deliveries.size(), c.delivered ? 1u : 0u);
    if (c.delivered) {
      EXPECT_EQ(deliveries[0].answer, c.delivered_answer);
      EXPECT_EQ(deliveries[0].thread == sending_thread, c.on_sending_thread);
      EXPECT_EQ(deliveries[0].thread == std::this_thread::get_id(), !c.on_sending_thread);
    }
    EXPECT_EQ(receiver.wait_for(0ms), c.waited_answer);
  }
}
