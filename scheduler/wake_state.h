#pragma once
// The application's state of keeping the computer awake while a waking queue runs and of the wake
// timer for the next scheduled start. Touched only on the UI thread: the queue tick calls
// `set_wake_timer` then `keep_awake` at the end of every tick, shutdown calls `stop_keep_awake`.
// The system calls run on worker threads ("keep-awake", "vorq-wake"); the UI thread only sends
// and polls, except the bounded waits noted below.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/mailbox.h"
#include "platform/wake_alarm.h"
#include "scheduler/wake_plan.h"
#include "store/list_records.h"

namespace wake {

using Monotonic = std::chrono::steady_clock::time_point;

struct KeepAwakeRequest {
  std::optional<std::string> reason;  // none: let the hold go
  std::uint64_t seq = 0;
};
struct KeepAwakeReply {
  std::uint64_t seq = 0;
  bool ok = false;
};
// Holds the system's power request with a reason, or lets it go; true on success.
using PowerRequester = std::function<bool(const std::optional<std::string>& reason)>;

struct WakeState {
  WakeState();
  ~WakeState();  // closes the worker's channel; the worker ends on its own
  WakeState(const WakeState&) = delete;
  WakeState& operator=(const WakeState&) = delete;

  // keep-awake
  bool pending = false;
  std::uint64_t pending_seq = 0;
  std::shared_ptr<platform::Mailbox<KeepAwakeRequest>> requests;  // none until the worker starts
  std::shared_ptr<platform::Mailbox<KeepAwakeReply>> replies;
  std::optional<PowerRequester> requester;  // handed to the worker when it starts
  std::uint64_t seq = 0;
  bool active = false;
  bool keeping = false;
  std::optional<Monotonic> last_failure;
  std::uint32_t failures = 0;

  // wake timer
  std::optional<WakePlan> armed_plan;
  std::optional<std::string> last_error;
  std::optional<Monotonic> last_check;
  bool armed = false;

  // What the state asks of the rest of the program; tests put stand-ins here.
  std::function<std::string(std::string_view)> translate;  // the UI language's text
  std::function<std::optional<std::string>(const std::optional<platform::WakeRequest>&)> ask_timer;
  std::function<platform::WakeSupport()> support;
};

// The hold is wanted while a running queue has its wake flag; `queue` names the first such queue.
void keep_awake(WakeState& state, bool wanted, std::string_view queue, Monotonic now = std::chrono::steady_clock::now());
// Sends a release to the worker (starting it when needed): whether it was sent, and its number.
std::pair<bool, std::uint64_t> release_keep_awake(WakeState& state);
// At exit: cancels an armed timer and lets the hold go, waiting at most 1 s for the worker.
void stop_keep_awake(WakeState& state);

// Plans the wake for the waking queues and arms, re-arms or cancels the timer when the plan
// changed or a minute passed. May wait up to 5 s for the timer thread.
void set_wake_timer(WakeState& state, const std::vector<store::Queue>& queues);
void set_wake_timer_at(WakeState& state, const std::vector<store::Queue>& queues, LocalTime local, UtcTime utc,
                       Monotonic now);

}  // namespace wake
