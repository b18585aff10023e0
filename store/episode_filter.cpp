/*
 * Parses episode filters such as "1x2-5;3" into ranges, tests episodes against them, and matches
 * text against wildcard words. One bad item rejects the whole filter.
 */
#include "store/episode_filter.h"

#include <optional>

#include "core/ascii.h"
#include "store/number_text.h"

namespace rss {
namespace {

using store::read_u32_text;

std::optional<EpisodeRange> read_item(std::string_view item) {
  const std::size_t x = item.find_first_of("xX");
  const std::string_view season_text = ascii::trim(x == std::string_view::npos ? item : item.substr(0, x));
  // A bare season is open from its first episode: "2" reads like "2x1-" and gives {2, 1, false,
  // 0}.
  const std::string_view episodes = x == std::string_view::npos ? "1-" : ascii::trim(item.substr(x + 1));
  const auto season = read_u32_text(season_text);
  if (!season) return std::nullopt;
  const std::size_t dash = episodes.find('-');
  if (dash == std::string_view::npos) {
    const auto episode = read_u32_text(episodes);
    if (!episode) return std::nullopt;
    return EpisodeRange{*season, *episode, true, *episode};
  }
  const auto first = read_u32_text(ascii::trim(episodes.substr(0, dash)));
  const std::string_view rest = ascii::trim(episodes.substr(dash + 1));
  if (!first) return std::nullopt;
  if (rest.empty()) return EpisodeRange{*season, *first, false, 0};
  const auto last = read_u32_text(rest);
  // A reversed range such as "1x5-2" is rejected, not swapped.
  if (!last || *last < *first) return std::nullopt;
  return EpisodeRange{*season, *first, true, *last};
}

}  // namespace

std::expected<std::vector<EpisodeRange>, std::string> parse_episode_filter(std::string_view text) {
  std::vector<EpisodeRange> ranges;
  std::size_t start = 0;
  // Empty items are skipped, so "1x2;" is valid and blank text gives no ranges, for which
  // `episode_taken` returns false.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(';', start), text.size());
    const std::string_view item = ascii::trim(text.substr(start, end - start));
    if (!item.empty()) {
      const auto range = read_item(item);
      if (!range) return std::unexpected("not an episode filter: " + std::string(item));
      ranges.push_back(*range);
    }
    start = end + 1;
  }
  return ranges;
}

bool episode_filter_ok(std::string_view text) { return parse_episode_filter(text).has_value(); }

bool episode_taken(const std::vector<EpisodeRange>& filter, std::uint32_t season, std::uint32_t episode) {
  for (const EpisodeRange& r : filter) {
    if (r.bounded && season == r.season && episode >= r.first && episode <= r.last) return true;
    // An open range runs on into later seasons: "1x5-" takes 1x5 and 2x1 but not 1x4.
    if (!r.bounded && ((season == r.season && episode >= r.first) || season > r.season)) return true;
  }
  return false;
}

// Matches from the start of the text and succeeds once the word is used up, so "a?" matches "abc".
// Case counts.
bool wildcard_match(std::u32string_view text, std::u32string_view word) {
  while (!word.empty()) {
    const char32_t c = word.front();
    if (c == U'*') {
      word.remove_prefix(1);
      if (word.empty()) return true;
      for (std::size_t i = 0; i < text.size(); ++i) {
        if (wildcard_match(text.substr(i), word)) return true;
      }
      // The loop never tries the empty tail, which a word with "**" needs at the end of the text.
      return wildcard_match(std::u32string_view(), word);
    }
    if (text.empty() || (c != U'?' && c != text.front())) return false;
    word.remove_prefix(1);
    text.remove_prefix(1);
  }
  return true;
}

}  // namespace rss
