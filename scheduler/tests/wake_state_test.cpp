/*
 * Tests the keep-awake hold and the wake timer, with recording callbacks in place of the system
 * calls. Time is passed in as arguments, so the back-off and the one-minute resend need no real
 * waiting; only the worker's answers and the wait at exit take real time. A worker's answer
 * reaches WakeState on a later keep_awake call, so those tests settle before they check it. The
 * timer tests get their answer within the call itself.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/log.h"
#include "scheduler/wake_state.h"

namespace {

using namespace std::chrono;
using wake::WakeState;

// The log lines of the "zarodownload::wake" module while alive.
struct LogCapture {
  std::mutex mutex;
  std::vector<std::string> lines;
  // Declared last so that the mutex and the lines exist before the sink can run; the destructor
  // unregisters the sink before either goes away.
  logging::SinkId id = logging::add_line_sink([this](std::string_view line) {
    if (line.find("zarodownload::wake") == std::string_view::npos) return;
    std::lock_guard lock(mutex);
    lines.emplace_back(line.substr(line.find(": ") + 2));
  });
  ~LogCapture() { logging::remove_sink(id); }
  std::vector<std::string> take() {
    std::lock_guard lock(mutex);
    return std::exchange(lines, {});
  }
};

// A requester that answers what the test says, one call at a time.
struct Requester {
  std::mutex mutex;
  std::vector<std::optional<std::string>> calls;
  std::atomic<bool> answer{true};
  wake::PowerRequester make() {
    return [this](const std::optional<std::string>& reason) {
      std::lock_guard lock(mutex);
      calls.push_back(reason);
      return answer.load();
    };
  }
  std::size_t count() {
    std::lock_guard lock(mutex);
    return calls.size();
  }
};

// Polls until the requester was called `n` times.
void wait_calls(Requester& r, std::size_t n) {
  const auto deadline = steady_clock::now() + seconds(10);
  while (r.count() < n && steady_clock::now() < deadline) std::this_thread::sleep_for(milliseconds(1));
  // A fatal assertion in a helper leaves only the helper; the calling test goes on.
  ASSERT_GE(r.count(), n);
}

// Ticks at the same moment (so no new request goes out) until the worker's answer was read.
void settle(WakeState& state, steady_clock::time_point now) {
  const auto deadline = steady_clock::now() + seconds(10);
  // Only a further keep_awake call reads the worker's reply and clears pending, so sleeping alone
  // would just run into the deadline. The call passes wanted as true, so this suits only a state
  // whose hold is wanted.
  while (state.pending && steady_clock::now() < deadline) {
    std::this_thread::sleep_for(milliseconds(1));
    wake::keep_awake(state, true, "Q", now);
  }
  ASSERT_FALSE(state.pending);
}

// `state`, asking `r`, kept awake for `reason` at `now`, once its request was answered.
void keep_awake_answered(WakeState& state, Requester& r, const char* reason, steady_clock::time_point now) {
  state.requester = r.make();
  wake::keep_awake(state, true, reason, now);
  settle(state, now);
}

TEST(KeepAwake, OneRequestWhileWantedAndLogsOnce) {
  logging::init("info");
  LogCapture log;
  Requester r;
  WakeState state;
  const auto t0 = steady_clock::now();
  keep_awake_answered(state, r, "Main download queue", t0);
  for (int i = 1; i <= 20; ++i) wake::keep_awake(state, true, "Other", t0 + seconds(i));
  EXPECT_EQ(r.count(), 1u);
  EXPECT_TRUE(state.keeping);
  EXPECT_EQ(r.calls[0], std::optional<std::string>("Zaro Download is running the queue \"Main download queue\""));
  wake::keep_awake(state, false, "", t0 + seconds(30));
  wait_calls(r, 2);
  EXPECT_EQ(r.calls[1], std::nullopt);
  EXPECT_EQ(log.take(), (std::vector<std::string>{"wake: keeping the computer awake",
                                                  "wake: no longer keeping the computer awake"}));
  // Nothing held: turning the want off again sends and logs nothing.
  wake::keep_awake(state, false, "", t0 + seconds(31));
  // Checks the number given to sent requests rather than r.count(), which a slow worker could
  // leave at 2 even if a third request had gone out.
  EXPECT_EQ(state.seq, 2u);  // no third request
  EXPECT_TRUE(log.take().empty());
}

TEST(KeepAwake, RefusalsBackOff) {
  Requester r;
  r.answer = false;
  WakeState state;
  state.requester = r.make();
  auto now = steady_clock::now();
  wake::keep_awake(state, true, "Q", now);
  settle(state, now);  // reads the refusal: failure 1
  EXPECT_EQ(state.failures, 1u);
  // A retry needs 5 s since the last failure, so 4 s sends nothing.
  wake::keep_awake(state, true, "Q", now + seconds(4));
  EXPECT_EQ(r.count(), 1u);  // still backing off
  // Eleven retries, each 5 s after the failure before it, bring the count from 1 to 12; now moves
  // along because the delay runs from the latest failure.
  for (std::uint32_t n = 2; n <= 12; ++n) {
    now += seconds(5);
    wake::keep_awake(state, true, "Q", now);  // retry
    settle(state, now);
    EXPECT_EQ(state.failures, n);
  }
  wake::keep_awake(state, true, "Q", now + seconds(5));
  EXPECT_EQ(r.count(), 12u);  // from the 12th failure on: 60 s
  r.answer = true;
  // now still stands at the 12th failure, so this is exactly 60 s later, and the limit itself
  // already allows the retry.
  wake::keep_awake(state, true, "Q", now + seconds(60));
  settle(state, now + seconds(60));
  EXPECT_EQ(r.count(), 13u);
  EXPECT_TRUE(state.keeping);
  EXPECT_FALSE(state.last_failure.has_value());
}

TEST(KeepAwake, LateAnswerIsDiscardedByItsNumber) {
  Requester r;
  std::promise<void> gate;
  auto opened = gate.get_future().share();
  WakeState state;
  state.requester = [&r, opened](const std::optional<std::string>& reason) {
    opened.wait();
    return r.make()(reason);
  };
  const auto now = steady_clock::now();
  wake::keep_awake(state, true, "Q", now);
  wake::keep_awake(state, false, "", now);  // before any answer: a release goes out
  // A release isn't waited for: pending is clear although neither request has been answered.
  EXPECT_FALSE(state.pending);
  gate.set_value();
  wait_calls(r, 2);
  // Requests 1 (hold) and 2 (release) are outdated by now; only the answer numbered 3 may end
  // pending.
  wake::keep_awake(state, true, "Q", now);  // a new request; the old answers are dropped by number
  settle(state, now);
  EXPECT_EQ(r.count(), 3u);
  EXPECT_TRUE(state.keeping);
}

TEST(KeepAwake, ExitWaitsAtMostOneSecond) {
  logging::init("info");
  LogCapture log;
  {
    Requester r;
    WakeState state;
    const auto now = steady_clock::now();
    keep_awake_answered(state, r, "Q", now);
    wake::stop_keep_awake(state);
    EXPECT_EQ(r.count(), 2u);
  }
  EXPECT_EQ(log.take(), std::vector<std::string>{"wake: keeping the computer awake"});

  std::promise<void> never;
  auto stuck = never.get_future().share();
  WakeState state;
  std::atomic<int> calls{0};
  state.requester = [&calls, stuck](const std::optional<std::string>&) {
    // The first call answers at once so that the hold is taken; the release then hangs for up to 3
    // s, longer than the 1 s that stop_keep_awake may wait.
    if (++calls > 1) stuck.wait_for(seconds(3));
    return true;
  };
  const auto now = steady_clock::now();
  wake::keep_awake(state, true, "Q", now);
  settle(state, now);
  const auto start = steady_clock::now();
  wake::stop_keep_awake(state);
  const auto waited = steady_clock::now() - start;
  // Leaves 50 ms of slack below the 1 s wait; staying under 3 s shows that the stop didn't wait
  // for the requester to return.
  EXPECT_GE(waited, milliseconds(950));
  EXPECT_LT(waited, seconds(3));
  EXPECT_EQ(log.take().back(), "wake: the system hasn't answered within 1s; Zaro's hold ends with it");
  never.set_value();
}

struct TimerHarness {
  std::vector<std::optional<platform::WakeRequest>> asked;
  std::optional<std::string> answer;
  platform::WakeSupport support = platform::WakeSupport::allowed;
  WakeState state;
  TimerHarness() {
    state.ask_timer = [this](const std::optional<platform::WakeRequest>& request) {
      asked.push_back(request);
      return answer;
    };
    state.support = [this] { return support; };
  }
};

// A queue that wakes the computer and starts on the hour. The weekdays stay at the schedule's
// defaults, of which at least one must be ticked for next_start to find a start.
store::Queue waking(std::string name, std::uint8_t hour) {
  store::Queue q{.name = std::move(name)};
  q.schedule.start_at = store::ClockTime{hour, 0, 0};
  q.schedule.wake = true;
  return q;
}

TEST(WakeTimer, ArmsOnChangeAndOncePerMinute) {
  logging::init("info");
  LogCapture log;
  TimerHarness h;
  const wake::LocalTime local = local_days(year(2026) / 6 / 17) + hours(12);
  const wake::UtcTime utc{seconds(1'781'690'400)};  // any fixed instant before the wake
  const auto mono = steady_clock::now();
  std::vector<store::Queue> queues{waking("Night", 23)};
  wake::set_wake_timer_at(h.state, queues, local, utc, mono);
  ASSERT_EQ(h.asked.size(), 1u);
  ASSERT_TRUE(h.asked[0].has_value());
  EXPECT_EQ(h.asked[0]->queue, "Night");
  EXPECT_TRUE(h.state.armed);
  wake::set_wake_timer_at(h.state, queues, local + seconds(30), utc + seconds(30), mono + seconds(30));
  EXPECT_EQ(h.asked.size(), 1u);  // unchanged and recent
  // 61 s since the last check is past the 60 s limit, so the same plan is sent again, without a
  // second log line.
  wake::set_wake_timer_at(h.state, queues, local + seconds(61), utc + seconds(61), mono + seconds(61));
  EXPECT_EQ(h.asked.size(), 2u);  // sent again after a minute
  const auto lines = log.take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("wake: the computer wakes at ")) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(" UTC for the queue Night")) << lines[0];

  // The same error twice is logged once; a success clears it.
  h.answer = "timerfd_settime failed (22)";
  queues.push_back(waking("Early", 20));
  // Early's wake at 19:59 comes before Night's at 22:59, so the plan changes and is sent at once,
  // only 1 s after the last check.
  wake::set_wake_timer_at(h.state, queues, local + seconds(62), utc + seconds(62), mono + seconds(62));
  // 68 s after the failed attempt the unchanged plan is tried again and fails with the same text.
  wake::set_wake_timer_at(h.state, queues, local + seconds(130), utc + seconds(130), mono + seconds(130));
  EXPECT_EQ(h.state.last_error, h.answer);
  EXPECT_EQ(log.take(), std::vector<std::string>{"wake: could not set the wake: timerfd_settime failed (22)"});
  h.answer.reset();
  wake::set_wake_timer_at(h.state, queues, local + seconds(200), utc + seconds(200), mono + seconds(200));
  EXPECT_FALSE(h.state.last_error.has_value());

  // The last waking queue gone: one cancel, one line.
  const std::size_t before = h.asked.size();
  log.take();
  wake::set_wake_timer_at(h.state, {}, local + seconds(210), utc + seconds(210), mono + seconds(210));
  // 90 s later the plan is still empty and nothing is armed, so no second cancel goes out.
  wake::set_wake_timer_at(h.state, {}, local + seconds(300), utc + seconds(300), mono + seconds(300));
  ASSERT_EQ(h.asked.size(), before + 1);
  EXPECT_FALSE(h.asked.back().has_value());
  EXPECT_EQ(log.take(), std::vector<std::string>{"wake: no wake set"});
}

TEST(WakeTimer, NoRightNoRequestAndAnArmedTimerIsCancelled) {
  TimerHarness h;
  const wake::LocalTime local = local_days(year(2026) / 6 / 17) + hours(12);
  const wake::UtcTime utc{seconds(1'781'690'400)};
  const auto mono = steady_clock::now();
  wake::set_wake_timer_at(h.state, {waking("A", 23)}, local, utc, mono);
  ASSERT_TRUE(h.state.armed);
  h.support = platform::WakeSupport::needs_admin;
  // Each call uses another queue, as an unchanged plan within the minute would return before the
  // support is looked at.
  wake::set_wake_timer_at(h.state, {waking("B", 22)}, local, utc, mono + seconds(1));
  ASSERT_EQ(h.asked.size(), 2u);
  EXPECT_FALSE(h.asked[1].has_value());
  EXPECT_FALSE(h.state.armed);
  EXPECT_FALSE(h.state.last_error.has_value());
  wake::set_wake_timer_at(h.state, {waking("C", 21)}, local, utc, mono + seconds(2));
  EXPECT_EQ(h.asked.size(), 2u);
}

TEST(WakeTimer, PlanKeepsItsFirstMoment) {
  TimerHarness h;
  const wake::LocalTime start = local_days(year(2026) / 6 / 17) + hours(12);
  const wake::UtcTime utc{seconds(1'781'690'400)};
  const auto mono = steady_clock::now();
  std::vector<store::Queue> queues{waking("Q", 12)};
  wake::set_wake_timer_at(h.state, queues, start - minutes(5), utc, mono);
  const auto first = h.state.armed_plan->wake_utc;
  // At 11:55 the wake was planned for 11:59. At 11:59:30 wake_moment alone would give 12:00, the
  // start itself; because queue and start are the same, the plan holds on to 11:59. The 270 s step
  // is past the one-minute limit.
  wake::set_wake_timer_at(h.state, queues, start - seconds(30), utc + seconds(270), mono + seconds(270));
  EXPECT_EQ(h.state.armed_plan->wake_utc, first);
}

}  // namespace
