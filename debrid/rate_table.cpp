/*
 * Keeps the per-service send window and hold-off, and reads the Retry-After header that can set a
 * hold-off's length. The caller asks admit before each send and, when told to wait, asks again
 * later; nothing here sleeps.
 */
#include "debrid/rate_table.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace debrid {

namespace {
// Both tables are indexed by the ServiceKind value, so their order must follow the enumerators.
constexpr std::array<std::string_view, 3> kNames = {"Real-Debrid", "AllDebrid", "Premiumize"};
constexpr std::array<std::uint32_t, 3> kBudgets = {120, 300, 60};
constexpr auto kWindow = std::chrono::seconds(60);
}  // namespace

std::string_view service_display_name(ServiceKind service) { return kNames[static_cast<std::size_t>(service)]; }
std::uint32_t request_budget(ServiceKind service) { return kBudgets[static_cast<std::size_t>(service)]; }

RateTable::Decision RateTable::admit(ServiceKind service, Clock::time_point now) {
  std::lock_guard lock(mu_);
  Window& w = windows_[service];
  // A hold-off that has run out is not cleared; its instant is simply no longer ahead of `now`.
  if (w.held_off_until && *w.held_off_until > now) return HeldOff{*w.held_off_until - now};
  // A send leaves the window once it is 60 whole seconds old.
  while (!w.sends.empty() && std::chrono::duration_cast<std::chrono::seconds>(now - w.sends.front()) >= kWindow) {
    w.sends.pop_front();
  }
  if (w.sends.size() < request_budget(service)) {
    w.sends.push_back(now);
    return Admitted{};
  }
  // Always above zero, as older sends were removed above. With Premiumize's 60 places used and the
  // oldest send 12.5 s ago, the wait is 47.5 s.
  return Wait{kWindow - (now - w.sends.front())};
}

void RateTable::hold_off_after_rate_limit(ServiceKind service, const DebridErrorKind& error, Clock::time_point now) {
  if (error.code != DebridErrorKind::Code::TooManyRequests) return;
  std::lock_guard lock(mu_);
  // The new instant wins even when it is earlier than the one it replaces.
  windows_[service].held_off_until = now + error.retry_after.value_or(kWindow);
}

std::optional<std::uint64_t> read_retry_after(std::string_view header) {
  if (!std::ranges::all_of(header, [](char c) { return c == '\t' || (c >= 32 && c <= 126); })) return std::nullopt;
  const auto first = header.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::nullopt;
  header = header.substr(first, header.find_last_not_of(" \t") - first + 1);
  // from_chars takes no plus sign, so one is removed: " +120 " gives 120, while "+" and "++5" give
  // nothing.
  if (header.front() == '+') header.remove_prefix(1);
  if (header.empty() || !std::ranges::all_of(header, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  std::uint64_t seconds = 0;
  auto [end, ec] = std::from_chars(header.data(), header.data() + header.size(), seconds);
  // Only digits are left by now, so this catches a number too large for 64 bits.
  if (ec != std::errc() || end != header.data() + header.size()) return std::nullopt;
  return seconds;
}

}  // namespace debrid
