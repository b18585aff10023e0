/*
 * Has two separate halves: wake_support tells from a short-lived cache whether an alarm timer can
 * be had, and ask_wake_timer sets or cancels one. The timer belongs to a detached thread; a caller
 * sends it a Message with a promise inside and waits on the future. The same thread checks for an
 * expired timer whenever a second passes without a message, and does no more than log it.
 */
#include "platform/wake_alarm.h"

#include <pthread.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

#include "core/log.h"
#include "core/unique_fd.h"
#include "platform/mailbox.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

logging::Logger wake_logger() { return logging::get("zarodownload::wake"); }

struct Message {
  std::optional<WakeRequest> request;
  std::promise<std::optional<std::string>> answer;
};

void timer_thread(std::shared_ptr<Mailbox<Message>> box) {
  posix::UniqueFd timer(::timerfd_create(CLOCK_REALTIME_ALARM, TFD_CLOEXEC | TFD_NONBLOCK));
  // Kept at once, before later calls overwrite errno; each later request is answered with it.
  const int create_error = timer ? 0 : errno;
  std::string queue;
  for (;;) {
    auto message = box->recv_until(Clock::now() + std::chrono::seconds(1));
    if (!message) {
      if (box->closed()) return;
      std::uint64_t expirations = 0;
      // The timer is non-blocking, so this fails at once when nothing expired. A successful read
      // resets the count, so one expiry is logged once.
      if (timer && ::read(timer.get(), &expirations, sizeof expirations) == sizeof expirations) {
        wake_logger().info("wake: the wake timer went off (queue {})", queue);
      }
      continue;
    }
    std::optional<std::string> error;
    if (!timer) {
      error = "timerfd_create failed (" + std::to_string(create_error) + ")";
    } else {
      itimerspec due{};
      if (message->request) {
        due.it_value.tv_sec = message->request->at;
        queue = message->request->queue;
      }
      // A zero value disarms; a moment already past fires at once.
      if (message->request && due.it_value.tv_sec <= 0) due.it_value.tv_nsec = 1;
      // The time is a point on the clock, not a delay. Setting it replaces the earlier one, so one
      // wake is pending at most.
      if (::timerfd_settime(timer.get(), TFD_TIMER_ABSTIME, &due, nullptr) != 0) {
        error = "timerfd_settime failed (" + std::to_string(errno) + ")";
      }
    }
    message->answer.set_value(std::move(error));
  }
}

struct Worker {
  std::mutex mutex;
  std::shared_ptr<Mailbox<Message>> box;
};

Worker& worker() {
  static Worker instance;
  return instance;
}

// An unknown word gives none, and wake_support then falls back to the real probe.
std::optional<WakeSupport> test_word(std::string_view word) {
  if (word == "timers-off") return WakeSupport::timers_off;
  if (word == "battery-off") return WakeSupport::battery_off;
  if (word == "not-on-battery") return WakeSupport::not_on_battery;
  if (word == "needs-admin") return WakeSupport::needs_admin;
  if (word == "no-alarm") return WakeSupport::no_alarm;
  if (word == "mac-admin") return WakeSupport::mac_admin;
  return std::nullopt;
}

}  // namespace

WakeSupport probe_wake_support(const fs::path& rtc_class) {
  bool alarm = false;
  std::error_code ec;
  for (fs::directory_iterator it(rtc_class, ec), end; !ec && it != end; it.increment(ec)) {
    alarm = alarm || fs::exists(it->path() / "wakealarm", ec);
  }
  if (!alarm) return WakeSupport::no_alarm;
  posix::UniqueFd probe(::timerfd_create(CLOCK_REALTIME_ALARM, TFD_CLOEXEC));
  if (!probe && errno == EPERM) return WakeSupport::needs_admin;
  if (!probe) return WakeSupport::no_alarm;
  return WakeSupport::allowed;
}

WakeSupport wake_support() {
  static std::mutex mutex;
  static std::optional<std::pair<WakeSupport, Clock::time_point>> cached;
  // Held during the probe too, so callers that arrive together share one result.
  std::lock_guard lock(mutex);
  if (cached && Clock::now() - cached->second < std::chrono::seconds(2)) return cached->first;
  std::optional<WakeSupport> value;
  if (const char* offscreen = std::getenv("VORQ_OFFSCREEN"); offscreen != nullptr && std::string_view(offscreen) == "1") {
    if (const char* word = std::getenv("VORQ_TEST_WAKE")) value = test_word(word);
  }
  if (!value) value = probe_wake_support();
  cached = {*value, Clock::now()};
  return *value;
}

std::optional<std::string> ask_wake_timer(const std::optional<WakeRequest>& request) {
  const std::string gone = "the wake timer's thread is gone";
  std::future<std::optional<std::string>> answer;
  {
    Worker& w = worker();
    std::lock_guard lock(w.mutex);
    if (!w.box) {
      w.box = std::make_shared<Mailbox<Message>>();
      try {
        std::thread thread(timer_thread, w.box);
        pthread_setname_np(thread.native_handle(), "vorq-wake");
        thread.detach();
      } catch (const std::system_error&) {
        // The closed box stays in place, so no later call tries to start the thread again.
        w.box->close();
      }
    }
    Message message{request, {}};
    // Taken before the message is moved away with its promise.
    answer = message.answer.get_future();
    if (!w.box->send(std::move(message))) return gone;
  }
  // Waits without the lock, so others can still send. Giving up does not withdraw the request: the
  // thread may carry it out later.
  if (answer.wait_for(std::chrono::seconds(5)) != std::future_status::ready) return gone;
  try {
    // Throws when the promise was destroyed unanswered.
    return answer.get();
  } catch (const std::future_error&) {
    return gone;
  }
}

}  // namespace platform
