/*
 * Two shared states, each under its own mutex, carry requests one way and answers back. A HandOff
 * travels through QueueState to the receiving end, and the AnswerSender it may hold shares an
 * AnswerState with the AnswerReceiver the requester waits on. Sending an answer and dropping its
 * sender both end in close_answer, which takes effect once per slot, so throwing a request away
 * still releases its waiter. The flags `taken` and `abandoned` settle, under the slot's mutex,
 * whether a request is carried out or given up.
 */
#include "ipc/inbox.h"

#include <algorithm>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace ipc {
namespace detail {

struct AnswerState {
  std::mutex mu;
  std::condition_variable cv;
  std::optional<std::string> value;
  bool closed = false;  // sent, or the sender is gone
  bool abandoned = false;  // the receiver stopped waiting
  bool taken = false;      // the sender claimed the request before the receiver stopped waiting
  // Where the answer goes on the sending thread while the receiver asks so (deliver_to).
  std::function<void(std::optional<std::string>)> deliver;
  bool delivered = false;  // `deliver` ran
  // The sender's last sign of work: the request made, taken, or working().
  std::chrono::steady_clock::time_point worked_at = std::chrono::steady_clock::now();
};

struct QueueState {
  std::mutex mu;
  std::condition_variable cv;
  std::deque<HandOff> items;
  bool receiver_gone = false;
};

}  // namespace detail

namespace {

// The first call settles the slot and later ones return early. `value` stays none when the sender
// was dropped, so waiters must look at `closed`, not at `value`, to know that the wait is over.
void close_answer(const std::shared_ptr<detail::AnswerState>& state, std::optional<std::string> value) {
  {
    std::lock_guard lock(state->mu);
    if (state->closed) return;
    state->closed = true;
    if (state->deliver) {
      // Runs with the mutex held, so once end_delivery() returns no delivery is under way. The
      // callback must not call back into this slot: std::mutex is not recursive.
      state->deliver(std::move(value));
      state->deliver = nullptr;
      state->delivered = true;
      return;  // nothing kept: no waiter has anything to take
    }
    state->value = std::move(value);
  }
  state->cv.notify_all();
}

}  // namespace

AnswerSender::AnswerSender(std::shared_ptr<detail::AnswerState> state) : state_(std::move(state)) {}

AnswerSender& AnswerSender::operator=(AnswerSender&& other) noexcept {
  if (this != &other) {
    if (state_) close_answer(state_, std::nullopt);
    state_ = std::move(other.state_);
  }
  return *this;
}

AnswerSender::~AnswerSender() {
  if (state_) close_answer(state_, std::nullopt);
}

void AnswerSender::send(std::string answer) && {
  // Emptying `state_` keeps the destructor from closing the slot a second time.
  auto state = std::move(state_);
  if (state) close_answer(state, std::move(answer));
}

bool AnswerSender::abandoned() const {
  if (!state_) return true;
  std::lock_guard lock(state_->mu);
  return state_->abandoned;
}

bool AnswerSender::take() {
  if (!state_) return false;
  std::lock_guard lock(state_->mu);
  if (state_->abandoned) return false;
  state_->taken = true;
  // Restarts the idle count, so the time the request spent queued is not charged to the work.
  state_->worked_at = std::chrono::steady_clock::now();
  return true;
}

void AnswerSender::working() {
  if (!state_) return;
  std::lock_guard lock(state_->mu);
  state_->worked_at = std::chrono::steady_clock::now();
}

AnswerReceiver::~AnswerReceiver() { abandon(); }

bool AnswerReceiver::give_up() {
  std::lock_guard lock(state_->mu);
  if (state_->taken) return false;
  state_->abandoned = true;
  return true;
}

std::optional<std::string> AnswerReceiver::wait() {
  std::unique_lock lock(state_->mu);
  state_->cv.wait(lock, [&] { return state_->closed; });
  return std::exchange(state_->value, std::nullopt);
}

void AnswerReceiver::abandon() {
  if (!state_) return;
  std::lock_guard lock(state_->mu);
  state_->abandoned = true;
}

std::optional<std::string> AnswerReceiver::wait_while_working(std::chrono::milliseconds idle,
                                                              const std::function<void()>& beat) {
  // With an idle of 2000 ms the loop wakes every 1000 ms: a silent sender gets one beat and is
  // given up at the second wake. The floor of 1 ms matters for an idle of 1 ms, which halves to 0
  // and would make the loop spin.
  const auto every = std::max(idle / 2, std::chrono::milliseconds(1));
  std::unique_lock lock(state_->mu);
  for (;;) {
    if (state_->cv.wait_for(lock, every, [&] { return state_->closed; })) return std::exchange(state_->value, std::nullopt);
    // Not taken yet, or taken and silent since: the sender sees it abandoned from here on (a
    // take() after this fails, as after give_up()).
    if (std::chrono::steady_clock::now() - state_->worked_at >= idle) {
      state_->abandoned = true;
      return std::nullopt;
    }
    // `beat` runs unlocked so that the sender can take, signal or answer meanwhile. An answer that
    // arrives during it is not missed, since wait_for tests `closed` before it sleeps.
    lock.unlock();
    beat();
    lock.lock();
  }
}

void AnswerReceiver::deliver_to(std::function<void(std::optional<std::string>)> deliver) {
  std::lock_guard lock(state_->mu);
  if (state_->delivered) return;
  if (state_->closed) {
    deliver(std::exchange(state_->value, std::nullopt));
    state_->delivered = true;
    return;
  }
  state_->deliver = std::move(deliver);
}

bool AnswerReceiver::end_delivery() {
  std::lock_guard lock(state_->mu);
  state_->deliver = nullptr;
  return state_->delivered;
}

// A time-out changes nothing in the slot: `abandoned` stays as it was, so the sender can still
// take the request and a later wait can still get the answer.
std::optional<std::string> AnswerReceiver::wait_for(std::chrono::milliseconds limit) {
  std::unique_lock lock(state_->mu);
  state_->cv.wait_for(lock, limit, [&] { return state_->closed; });
  return std::exchange(state_->value, std::nullopt);
}

std::pair<AnswerSender, AnswerReceiver> answer_slot() {
  auto state = std::make_shared<detail::AnswerState>();
  return {AnswerSender(state), AnswerReceiver(state)};
}

bool HandOffSender::send(HandOff hand_off) const {
  {
    std::lock_guard lock(state_->mu);
    // The refused hand-off is destroyed when the call ends, after the lock is released, and a
    // waiter on its answer then gets none.
    if (state_->receiver_gone) return false;
    state_->items.push_back(std::move(hand_off));
  }
  state_->cv.notify_one();
  return true;
}

HandOffReceiver& HandOffReceiver::operator=(HandOffReceiver&& other) noexcept {
  if (this != &other) {
    close();
    state_ = std::move(other.state_);
  }
  return *this;
}

HandOffReceiver::~HandOffReceiver() { close(); }

void HandOffReceiver::close() {
  if (!state_) return;
  std::deque<HandOff> dropped;  // destroyed outside the lock: their answer senders wake waiters
  {
    std::lock_guard lock(state_->mu);
    // Set under the same lock as the swap, so no send() can slip an item into a queue that nobody
    // will read.
    state_->receiver_gone = true;
    dropped.swap(state_->items);
  }
}

std::optional<HandOff> HandOffReceiver::try_recv() {
  std::lock_guard lock(state_->mu);
  if (state_->items.empty()) return std::nullopt;
  HandOff out = std::move(state_->items.front());
  state_->items.pop_front();
  return out;
}

std::optional<HandOff> HandOffReceiver::recv_for(std::chrono::milliseconds limit) {
  std::unique_lock lock(state_->mu);
  // The queue is tested before sleeping, so an item already there is returned at once, even with a
  // limit of zero.
  if (!state_->cv.wait_for(lock, limit, [&] { return !state_->items.empty(); })) return std::nullopt;
  HandOff out = std::move(state_->items.front());
  state_->items.pop_front();
  return out;
}

std::pair<HandOffSender, HandOffReceiver> handoff_queue() {
  auto state = std::make_shared<detail::QueueState>();
  return {HandOffSender(state), HandOffReceiver(state)};
}

}  // namespace ipc
