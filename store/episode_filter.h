#pragma once
// Episode filters of feed download rules ("1x1-10; 2x3; 3x5-") and wildcard words matched at the
// start of a text. Pure; any thread.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace rss {

struct EpisodeRange {
  std::uint32_t season = 0;
  std::uint32_t first = 0;
  bool bounded = true;   // false: runs on, into every later season too
  std::uint32_t last = 0;  // when bounded
  bool operator==(const EpisodeRange&) const = default;
};

// The ranges in the order written, or "not an episode filter: {item}" for the first item that
// can't be read.
[[nodiscard]] std::expected<std::vector<EpisodeRange>, std::string> parse_episode_filter(std::string_view text);
[[nodiscard]] bool episode_filter_ok(std::string_view text);
// Whether any range takes season `season`, episode `episode`.
[[nodiscard]] bool episode_taken(const std::vector<EpisodeRange>& filter, std::uint32_t season, std::uint32_t episode);

// Whether `word` ("*" any run, "?" one character) matches a beginning of `text`; both are sequences
// of code points, compared exactly.
[[nodiscard]] bool wildcard_match(std::u32string_view text, std::u32string_view word);

}  // namespace rss
