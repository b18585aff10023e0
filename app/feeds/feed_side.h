#pragma once
// The App's part of followed feeds: the feeds store read from rss.json, the feeds being fetched and
// the results that fetch and rule tasks leave for the logic step. The store and the set are the UI
// thread's; only `results` is shared with the tasks, behind its lock.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "feeds/rss/feed_fetch.h"
#include "store/feed_records.h"
#include "torrent/listed_torrent.h"
#include "torrent/torrent_source.h"

namespace app {

struct App;

inline constexpr std::size_t kMaxRuleTorrentBytes = 10u << 20;

struct FeedResult {
  struct Fetched {
    std::uint64_t feed_id = 0;
    std::expected<rss::ParsedFeed, rss::FeedFetchError> outcome;
  };
  struct RuleTaken {
    std::uint64_t rule_id = 0;
    std::uint64_t feed_id = 0;
    std::string title{};
    std::expected<torrent::ListedTorrent, std::string> outcome;
  };
  std::variant<Fetched, RuleTaken> value;
};

// Appended to by tasks, emptied once per frame by the logic step. Any thread.
class FeedResults {
 public:
  void push(FeedResult result);
  [[nodiscard]] std::vector<FeedResult> take_all();

 private:
  std::mutex mu_;
  std::vector<FeedResult> entries_;
};

// A torrent a rule found, ready to be added.
struct RuleTorrent {
  torrent::ListedTorrent listed{};
  std::filesystem::path folder{};
  bool start = true;
  std::string description{};  // "Added by the RSS rule {rule} from {feed}"
};

// What the feeds need of the App's torrent side (torrent::TorrentSession and the App's torrent
// additions); until it is set, rule hits end as "not added" messages.
struct FeedTorrents {
  // Lists a magnet link or .torrent bytes; blocks (called on the blocking pool). The user text of
  // the failure otherwise.
  using Lister = std::function<std::expected<torrent::ListedTorrent, std::string>(const torrent::TorrentSource&)>;
  Lister list{};
  // Called on the UI thread when a rule task starts: the lister for that task (it may need the
  // list as it is now). When set, it takes the place of `list`.
  std::function<Lister(App&)> prepare{};
  // Adds the torrent to the download list (category Torrents, every file); the new download's id
  // or the user text of the failure. UI thread.
  std::function<std::expected<std::uint64_t, std::string>(App&, const RuleTorrent&)> add{};
  // The torrent's files that already exist where they would be written (torrent::file_paths).
  std::function<std::vector<std::filesystem::path>(const torrent::ListedTorrent&, const std::filesystem::path&)>
      existing_files{};
};

struct FeedSide {
  rss::Store store{};
  std::optional<std::filesystem::path> path{};  // none: nothing is loaded or saved
  bool can_save = true;  // false while an unusable rss.json could not be set aside
  std::set<std::uint64_t> refreshing{};
  std::shared_ptr<FeedResults> results = std::make_shared<FeedResults>();
  FeedTorrents torrents{};
};

}  // namespace app
