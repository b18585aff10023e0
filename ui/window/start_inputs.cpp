/*
 * Turns the text of an environment variable into a start-up delay and sleeps for it on the calling
 * thread.
 */
#include "ui/window/start_inputs.h"

#include <charconv>
#include <cstdlib>
#include <thread>

#include "core/ascii.h"
#include "core/log.h"

namespace window {

std::optional<std::chrono::milliseconds> slow_start_delay(std::optional<std::string_view> value, bool test_mode) {
  if (!test_mode || !value) return std::nullopt;
  std::string_view v = ascii::trim(*value);
  if (v.starts_with('+')) v.remove_prefix(1);
  // The sign stripped above is the one allowed: "+250" gives 250 ms, "++5" and "+-5" nothing.
  if (v.empty() || v.front() == '+' || v.front() == '-') return std::nullopt;
  std::uint64_t ms = 0;
  auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), ms);
  // The number must use up the whole text, so "250ms" is refused, as is one too large for 64 bits.
  if (ec != std::errc{} || ptr != v.data() + v.size()) return std::nullopt;
  return std::chrono::milliseconds(ms);
}

void apply_slow_start(bool test_mode) {
  const char* v = std::getenv("VORQ_TEST_SLOW_START");
  auto delay = slow_start_delay(v ? std::optional<std::string_view>(v) : std::nullopt, test_mode);
  if (!delay) return;
  logging::get("zarodownload").info("testing: making the app {} ms slower", delay->count());
  std::this_thread::sleep_for(*delay);
}

}  // namespace window
