/*
 * Asks the system, through one detached worker thread, to keep the computer awake while a queue
 * runs, and withdraws the request again. keep_awake is built for repeated calls: one call sends a
 * numbered request and a later one picks up the answer, so it doesn't wait for the worker. The
 * worker is started when something is first sent and talks to its callers only through the two
 * mailboxes it shares with WakeState. Stopping is different: it waits up to a second for the
 * release to be answered.
 */
#include <pthread.h>

#include <thread>

#include "core/log.h"
#include "i18n/placeholders.h"
#include "platform/keep_awake.h"
#include "scheduler/wake_state.h"

namespace wake {
namespace {

using namespace std::chrono;

logging::Logger keep_logger() { return logging::get("zarodownload::wake"); }

void keep_awake_thread(std::shared_ptr<platform::Mailbox<KeepAwakeRequest>> requests,
                       std::shared_ptr<platform::Mailbox<KeepAwakeReply>> replies, PowerRequester requester) {
  while (auto request = requests->recv()) {
    const bool ok = requester(request->reason);
    if (!replies->send({request->seq, ok})) break;
  }
}

// The count restarts at 1 once last_failure has been cleared, so only an unbroken run of failures
// reaches the longer delay in keep_awake.
void count_failure(WakeState& state, Monotonic now) {
  state.failures = state.last_failure ? state.failures + 1 : 1;
  state.last_failure = now;
}

// Starts the worker when there is none; false when it can't be (the requester is gone for good).
bool ensure_worker(WakeState& state) {
  if (state.requests) return true;
  if (!state.requester) return false;
  PowerRequester requester = std::move(*state.requester);
  state.requester.reset();
  auto requests = std::make_shared<platform::Mailbox<KeepAwakeRequest>>();
  auto replies = std::make_shared<platform::Mailbox<KeepAwakeReply>>();
  try {
    std::thread worker(keep_awake_thread, requests, replies, std::move(requester));
    // Has to precede detach, after which the thread object no longer refers to the thread.
    pthread_setname_np(worker.native_handle(), "keep-awake");
    worker.detach();
  } catch (const std::system_error& error) {
    keep_logger().warn("wake: no thread to keep the computer awake on: {}", error.what());
    return false;
  }
  // Stored only after the thread exists, because a non-null requests is what tells later calls
  // that a worker was started.
  state.requests = std::move(requests);
  state.replies = std::move(replies);
  return true;
}

}  // namespace

WakeState::WakeState()
    : requester(PowerRequester(platform::set_keep_awake)),
      translate([](std::string_view text) { return std::string(text); }),
      ask_timer(platform::ask_wake_timer),
      support(platform::wake_support) {}

WakeState::~WakeState() {
  if (requests) requests->close();
  if (replies) replies->close();
}

void keep_awake(WakeState& state, bool wanted, std::string_view queue, Monotonic now) {
  if (!wanted) {
    state.last_failure.reset();
    if (state.keeping) {
      state.keeping = false;
      keep_logger().info("wake: no longer keeping the computer awake");
    }
    if (state.active || state.pending) release_keep_awake(state);
    return;
  }
  if (state.pending && state.replies) {
    while (auto reply = state.replies->try_recv()) {
      // After ask 3, release 4 and ask 5, pending_seq is 5, so the replies numbered 3 and 4 are
      // dropped here.
      if (reply->seq != state.pending_seq) continue;  // a stale answer, e.g. to a release
      state.pending = false;
      state.active = reply->ok;
      if (reply->ok) {
        keep_logger().info("wake: keeping the computer awake");
        state.keeping = true;
        state.last_failure.reset();
        state.failures = 0;
      } else {
        count_failure(state, now);
      }
      break;
    }
  }
  if (state.pending || state.keeping) return;
  if (state.last_failure) {
    // Failures 1 to 11 allow a retry after 5 seconds, the 12th and later after 60; the cast below
    // drops fractions, so 4.9 seconds counts as 4 and still waits.
    const auto delay = state.failures < 12 ? seconds(5) : seconds(60);
    if (duration_cast<seconds>(now - *state.last_failure) < delay) return;
  }
  const std::string queue_name = state.translate(queue);
  const std::string reason = intl::fill_placeholders(state.translate("Zaro Download is running the queue \"{queue}\""),
                                                     {{"queue", queue_name}});
  if (!ensure_worker(state)) {
    count_failure(state, now);
    return;
  }
  state.seq += 1;
  if (state.requests->send({reason, state.seq})) {
    state.pending = true;
    state.pending_seq = state.seq;
  } else {
    count_failure(state, now);
  }
}

std::pair<bool, std::uint64_t> release_keep_awake(WakeState& state) {
  // Cleared before sending, so keep_awake no longer waits for the answer to an earlier request.
  state.pending = false;
  state.active = false;
  if (!ensure_worker(state)) return {false, state.seq};
  state.seq += 1;
  return {state.requests->send({std::nullopt, state.seq}), state.seq};
}

void stop_keep_awake(WakeState& state) {
  state.armed_plan.reset();
  if (state.armed) {
    state.armed = false;
    static_cast<void>(state.ask_timer(std::nullopt));
  }
  state.keeping = false;
  if (!state.active && !state.pending) return;
  const auto [sent, seq] = release_keep_awake(state);
  if (!sent || !state.replies) return;
  // One deadline covers the whole loop, so stale answers read on the way don't lengthen the wait.
  const auto deadline = steady_clock::now() + seconds(1);
  while (auto reply = state.replies->recv_until(deadline)) {
    if (reply->seq == seq) return;
  }
  keep_logger().warn("wake: the system hasn't answered within 1s; Zaro's hold ends with it");
}

}  // namespace wake
