#pragma once
// The feeds file rss.json in the data folder: read once when the application record is built,
// written whole after every change. Adding and removing feeds. UI thread (the store is the
// application record's); the file functions block on the disk.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/io_error.h"
#include "store/feed_records.h"

namespace rss {

inline constexpr std::uint32_t kMinMinutes = 5;

// <data folder>/rss.json; none without a data folder.
[[nodiscard]] std::optional<std::filesystem::path> feeds_file_path();

struct LoadedFeeds {
  Store store{};
  // False when a file that is there could be neither read nor set aside: saving would destroy it.
  bool can_save = true;
  // Why the defaults stand in for a file that is there (already logged as a warning).
  std::optional<std::string> warning{};
};

// Never fails. A missing file gives the defaults. A file that can't be read or parsed is moved to a
// free name beside it ("rss.json.bad", "rss.json.bad-2", ...) and the defaults are used; when it
// can't be moved, `can_save` is false. The id counter and the interval are repaired.
[[nodiscard]] LoadedFeeds load_feeds(const std::filesystem::path& path);

// The whole store through the safe-save routine (folder created first); the old file stays on failure.
[[nodiscard]] std::expected<void, IoError> save_feeds(const Store& store, const std::filesystem::path& path);

// The id of the feed for the trimmed address (an existing one with exactly that address, or a new
// one), or "not a web address: {address}" when it is no absolute http or https address.
[[nodiscard]] std::expected<std::uint64_t, std::string> add_feed(Store& store, std::string_view address);
// The feed goes, and its id leaves every rule's list of feeds.
void remove_feed(Store& store, std::uint64_t id);

// The check interval in seconds: the stored minutes, at least kMinMinutes.
[[nodiscard]] std::int64_t check_interval_seconds(const Store& store);
// Never tried, last tried in the future (clock set back), or tried at least an interval ago.
[[nodiscard]] bool feed_due(const Feed& feed, std::int64_t interval_seconds, std::int64_t now);

}  // namespace rss
