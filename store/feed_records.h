#pragma once
// The records of the feeds file rss.json: feeds with their articles, download rules and a short
// activity log. When the file is read and written belongs to the feeds window.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_value.h"
#include "store/list_records.h"

namespace rss {

struct Article {
  std::string id;
  std::string title;
  std::string torrent;  // torrent file address or magnet link
  std::string page;
  std::string date;
  std::optional<std::uint64_t> size;
  bool operator==(const Article&) const = default;
};

struct Feed {
  std::uint64_t id = 0;
  std::string url;
  std::string title;
  std::vector<Article> articles;
  std::vector<std::string> seen;  // ids of the articles already seen
  std::optional<std::int64_t> fetched;  // seconds since 1970; none: never
  std::optional<std::string> error;
  std::optional<std::int64_t> fetched_ok;  // last successful fetch; none: never read yet
  bool operator==(const Feed&) const = default;
};

struct Rule {
  std::uint64_t id = 0;
  std::string name;
  bool enabled = false;
  std::string must;
  std::string must_not;
  bool regex = false;
  std::string episodes;
  std::vector<std::uint64_t> feeds;  // empty: every feed
  std::string folder;                // empty: the Torrents category's folder
  bool later = false;
  std::vector<std::string> done;  // "S<season>E<episode>"
  bool operator==(const Rule&) const = default;
};

struct Store {
  std::vector<Feed> feeds;
  std::vector<Rule> rules;
  std::uint32_t minutes = 30;
  std::uint64_t next_id = 0;
  std::vector<store::LogEntry> log;
  bool operator==(const Store&) const = default;
};

// The whole file or the first problem (its position and reason). Pure; any thread.
[[nodiscard]] std::expected<Store, json::Error> read_store(std::string_view text);
// Every key in declared order, two-space indentation.
[[nodiscard]] std::string write_store(const Store& store);

// What the feeds and rules windows call a feed: its title, trimmed, when that is not blank, else its
// address; a feed being refreshed (feeds window) gets " …" after it.
[[nodiscard]] std::string feed_name(const Feed& feed);
[[nodiscard]] std::vector<std::string> feed_names(const std::vector<Feed>& feeds,
                                                  const std::vector<std::uint64_t>& refreshing = {});

}  // namespace rss
