#pragma once
// The request budget and rate-limit hold-off of each debrid service, shared by every account:
// a rolling one-minute window of admitted sends per service, and an instant before which the
// service is not asked at all after it answered 429. Pure bookkeeping on a monotonic time that
// the caller passes in; one short lock, never held across a wait.

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <variant>

#include "settings/settings.h"
#include "debrid/debrid_error.h"

namespace debrid {

// The account records of the settings name the service; the same kind keys the tables here.
using ServiceKind = settings::ServiceKind;

// "Real-Debrid", "AllDebrid", "Premiumize".
[[nodiscard]] std::string_view service_display_name(ServiceKind service);
// Admitted sends per rolling 60 seconds: 120, 300, 60.
[[nodiscard]] std::uint32_t request_budget(ServiceKind service);

class RateTable {
 public:
  using Clock = std::chrono::steady_clock;

  struct Admitted {};
  struct Wait {  // the budget is used up: try again after this long
    Clock::duration wait;
  };
  struct HeldOff {  // the service asked to be left alone for this much longer
    Clock::duration left;
  };
  using Decision = std::variant<Admitted, Wait, HeldOff>;

  // A hold-off in force wins over the budget; an admitted send is counted at once.
  [[nodiscard]] Decision admit(ServiceKind service, Clock::time_point now);
  // After a TooManyRequests: hold the service off for its retry delay, or 60 s without one,
  // replacing any earlier hold-off. Other kinds change nothing.
  void hold_off_after_rate_limit(ServiceKind service, const DebridErrorKind& error, Clock::time_point now);

 private:
  struct Window {
    std::deque<Clock::time_point> sends;
    std::optional<Clock::time_point> held_off_until;
  };
  std::mutex mu_;
  std::map<ServiceKind, Window> windows_;
};

// A Retry-After header's whole seconds: visible ASCII or tabs only, trimmed, digits with at most
// one leading '+', fitting 64 bits. Anything else (an HTTP date too) gives nothing.
[[nodiscard]] std::optional<std::uint64_t> read_retry_after(std::string_view header);

}  // namespace debrid
