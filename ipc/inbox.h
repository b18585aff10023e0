#pragma once
// What the channel needs of the application: an unbounded multi-producer queue of HandOffs, read by
// the application's logic step, and a wake-up callback that asks the UI to run that step soon.
// Automation requests carry a one-slot answer channel; dropping its sender unsent answers "none".

#include "ipc/launch_request.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace ipc {

namespace detail {
struct AnswerState;
struct QueueState;
}  // namespace detail

class AnswerSender {
 public:
  explicit AnswerSender(std::shared_ptr<detail::AnswerState> state);
  AnswerSender(AnswerSender&&) noexcept = default;
  AnswerSender& operator=(AnswerSender&&) noexcept;
  ~AnswerSender();
  // At most once; a receiver that stopped waiting drops the text.
  void send(std::string answer) &&;
  // True once the receiver stopped waiting (timed out or dropped): the request was reported as failed.
  [[nodiscard]] bool abandoned() const;
  // Claims the request for carrying out, unless the receiver stopped waiting first. Atomic with
  // give_up(): exactly one of the two wins. True: the receiver waits for this answer.
  [[nodiscard]] bool take();
  // A sign that the request taken is still being carried out (a save of a long list goes on): the
  // receiver keeps waiting as long as such signs come (AppInbox::answer_idle).
  void working();

 private:
  std::shared_ptr<detail::AnswerState> state_;
};

class AnswerReceiver {
 public:
  explicit AnswerReceiver(std::shared_ptr<detail::AnswerState> state) : state_(std::move(state)) {}
  AnswerReceiver(AnswerReceiver&&) noexcept = default;
  AnswerReceiver& operator=(AnswerReceiver&&) noexcept = default;
  ~AnswerReceiver();
  // Stops waiting for good: the sender sees abandoned().
  void abandon();
  // Stops waiting unless the sender took the request first; false then: the request is being
  // carried out and wait() gets its answer.
  [[nodiscard]] bool give_up();
  // Blocks up to `limit`; none on time-out or when the sender was dropped unsent.
  std::optional<std::string> wait_for(std::chrono::milliseconds limit);
  // Blocks until the answer is sent or the sender dropped.
  std::optional<std::string> wait();
  // The same while the sender shows it works on the request (the request made, taken, or
  // working() within `idle`): calls `beat` every `idle / 2` meanwhile; none, and the receiver
  // stops waiting for good (as give_up), once `idle` passes without a sign.
  std::optional<std::string> wait_while_working(std::chrono::milliseconds idle, const std::function<void()>& beat);
  // From here on the answer is handed to `deliver` on the thread that sends it (none: the sender
  // was dropped unsent), under the slot's lock, instead of being kept for the waits above: the
  // waiting thread is not woken only to pass it on. At once when the answer is already there.
  void deliver_to(std::function<void(std::optional<std::string>)> deliver);
  // Ends deliver_to: true when `deliver` ran; false, and then it never will: the answer is kept
  // for the waits as before.
  [[nodiscard]] bool end_delivery();

 private:
  std::shared_ptr<detail::AnswerState> state_;
};

std::pair<AnswerSender, AnswerReceiver> answer_slot();

struct HandOff {
  LaunchRequest request;
  std::optional<AnswerSender> answer;  // present for automation requests
  bool from_remote = false;            // sent by the remote-control service (in-process only)
};

// Copies are handles on one queue; any thread.
class HandOffSender {
 public:
  explicit HandOffSender(std::shared_ptr<detail::QueueState> state) : state_(std::move(state)) {}
  // False when the receiving end is gone; the hand-off (and its answer sender) is dropped.
  bool send(HandOff hand_off) const;

 private:
  std::shared_ptr<detail::QueueState> state_;
};

// The application's end; its destruction makes later sends fail.
class HandOffReceiver {
 public:
  explicit HandOffReceiver(std::shared_ptr<detail::QueueState> state) : state_(std::move(state)) {}
  HandOffReceiver(HandOffReceiver&&) noexcept = default;
  HandOffReceiver& operator=(HandOffReceiver&&) noexcept;
  ~HandOffReceiver();
  std::optional<HandOff> try_recv();
  // Blocks up to `limit` for the next hand-off (windowless loops and tests).
  std::optional<HandOff> recv_for(std::chrono::milliseconds limit);

 private:
  void close();
  std::shared_ptr<detail::QueueState> state_;
};

std::pair<HandOffSender, HandOffReceiver> handoff_queue();

struct AppInbox {
  HandOffSender queue;
  std::function<void()> wake;  // must be safe to call from any thread
  // Plain hand-offs wait for the application's verdict too ("ok", or why it refused them) instead
  // of being answered "ok" once queued: "ok" comes once their downloads are on disk, and a program
  // without a window refuses what needs one.
  bool hand_offs_answered = false;
  // How long an automation request the application took may go without a sign of work
  // (AnswerSender::working) before the caller is answered "timeout": a request answered after a
  // save waits as long as the save goes on, and a hung application holds nobody for ever.
  std::chrono::milliseconds answer_idle{2000};
};

}  // namespace ipc
