#pragma once
// Reading a fetched feed document: RSS 2.0, RSS 1.0 (RDF) or Atom, through libxml2 with document
// type declarations refused and a node limit. Pure; any thread.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "store/feed_records.h"

namespace rss {

inline constexpr std::size_t kMaxFeedBytes = 5'242'880;
inline constexpr std::size_t kMaxFeedNodes = 200'000;

struct ParsedFeed {
  std::string title{};             // the channel's title; empty when the document has none
  std::vector<Article> articles{};  // in document order
  bool operator==(const ParsedFeed&) const = default;
};

// The channel and its items, or the reason it can't be read: the XML parser's message (a document
// type declaration and more than kMaxFeedNodes nodes included), "not an RSS or Atom feed (<root>)"
// or "an RSS feed without a channel". `text` is UTF-8.
[[nodiscard]] std::expected<ParsedFeed, std::string> parse_feed(std::string_view text);

// A magnet link ("magnet:?") or an http(s) address whose part before "?" or "#" ends in ".torrent"
// (ASCII case ignored, blanks around ignored).
[[nodiscard]] bool is_torrent_address(std::string_view text);

}  // namespace rss
