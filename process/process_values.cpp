/*
 * Turns environment variables and title text into typed values shared by the process. A switch is
 * read through env, checked by a parse function and kept in a function-local static, so changing
 * the variable after the first call has no effect; test_switch alone reads again on each call.
 * Unusable input gives nullopt or false, with no message. The shared sets are handed out by
 * reference, and callers lock the mutex beside the set while using it.
 */
#include "process/process_values.h"

#include <re2/re2.h>

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace process {
namespace {

std::optional<std::string_view> env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  // The view points into the environment's own storage, so parse it at once and don't keep it.
  return std::string_view(value);
}

// A decimal floating-point number as the whole text: optional sign, digits with an optional
// fraction and exponent, or inf/infinity/nan in any case.
std::optional<float> parse_float(std::string_view text) {
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    // from_chars takes no plus sign but does take a minus, so without this check "+-2" would read
    // as -2.
    if (text.starts_with('+') || text.starts_with('-')) return std::nullopt;
  }
  float out = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return out;
}

std::string_view trim_blanks(std::string_view s) {
  constexpr std::string_view kBlanks = " \t\n\v\f\r";
  const auto first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace

std::optional<float> parse_zoom(std::optional<std::string_view> value) {
  if (!value) return std::nullopt;
  auto zoom = parse_float(*value);
  // Written as a negated range so that NaN, which fails both comparisons, is refused too.
  if (!zoom || !(*zoom >= 0.5f && *zoom <= 4.0f)) return std::nullopt;
  return zoom;
}

bool parse_offscreen(std::optional<std::string_view> value) { return value == "1"; }

std::optional<std::pair<float, float>> parse_test_screen(std::optional<std::string_view> value) {
  if (!value) return std::nullopt;
  const auto x = value->find('x');
  if (x == std::string_view::npos) return std::nullopt;
  auto width = parse_float(trim_blanks(value->substr(0, x)));
  // For "1x2x3" this part is "2x3", which parse_float refuses because text is left over.
  auto height = parse_float(trim_blanks(value->substr(x + 1)));
  if (!width || !height) return std::nullopt;
  return std::pair{*width, *height};
}

bool test_active() {
  static const bool on = env("VORQ_TEST_ACTIVE").has_value();
  return on;
}

std::optional<float> zoom_override() {
  static const std::optional<float> zoom = parse_zoom(env("VORQ_ZOOM"));
  return zoom;
}

bool offscreen() {
  static const bool on = parse_offscreen(env("VORQ_OFFSCREEN"));
  return on;
}

bool test_driver() {
  static const bool on = parse_offscreen(env("VORQ_TEST_DRIVER"));
  return on;
}

bool test_switch(const char* name) { return parse_offscreen(env(name)); }

std::optional<std::pair<float, float>> test_screen() {
  static const std::optional<std::pair<float, float>> screen = parse_test_screen(env("VORQ_TEST_SCREEN"));
  return screen;
}

Guarded<std::set<std::filesystem::path>>& unreadable_lists() {
  static Guarded<std::set<std::filesystem::path>> lists;
  return lists;
}

Guarded<std::set<std::string>>& interned_texts() {
  static Guarded<std::set<std::string>> texts;
  return texts;
}

const re2::RE2& episode_pattern() {
  // The word boundaries keep "1920x1080" from reading as an episode.
  static const re2::RE2 pattern(R"((?i)(?:\bS(\d{1,4})[ ._-]?E(\d{1,4})|\b(\d{1,2})x(\d{1,3})\b))");
  return pattern;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> episode_of(std::string_view title) {
  // The whole match, then the four captures. Groups of the alternative that didn't match stay
  // empty, and number() turns those into nullopt.
  re2::StringPiece groups[5];
  if (!episode_pattern().Match(re2::StringPiece(title.data(), title.size()), 0, title.size(), re2::RE2::UNANCHORED,
                               groups, 5)) {
    return std::nullopt;
  }
  const auto number = [](re2::StringPiece s) -> std::optional<std::uint32_t> {
    std::uint32_t n = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return n;
  };
  if (auto season = number(groups[1]), episode = number(groups[2]); season && episode) return std::pair{*season, *episode};
  // "1x05" leaves groups 1 and 2 empty and gives (1, 5) here.
  if (auto season = number(groups[3]), episode = number(groups[4]); season && episode) return std::pair{*season, *episode};
  return std::nullopt;
}

}  // namespace process
