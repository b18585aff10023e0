#pragma once
// Tests that decide whether a candidate file stem is free in a target folder, for the free-name
// search of video downloads, and the order of a torrent's file tree. Names are compared after
// full Unicode lower-casing. UI thread (they read the download list the app owns).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// What the free-name search hands to a test: the target folder, the extension (with its dot, or
// empty) and the folder's entry names, lower-cased, listed once per search.
struct NameListing {
  std::filesystem::path folder;
  std::string extension;
  std::vector<std::string> names;
};

enum class ItemStatus : std::uint8_t { queued, downloading, stopped, complete, error };

// The parts of a list item the tests read.
struct ItemView {
  std::uint64_t id = 0;
  std::filesystem::path dest;
  ItemStatus status = ItemStatus::queued;
  std::uint64_t downloaded = 0;
  bool running = false;  // a transfer of the item is running now
};

struct NameChecks {
  // A running download has reserved this target path.
  std::function<bool(const std::filesystem::path&)> is_name_reserved;
  // The item's saved state file records the item's size.
  std::function<bool(const ItemView&)> state_file_matches;
};

// Free for a video download being started afresh (item `started_id`): no listed name is the stem
// or begins with the stem and a dot, the path is not reserved, and no other item of the folder
// with that stem is running, complete with its file present, or has received bytes.
[[nodiscard]] bool start_name_is_free(std::string_view stem, const NameListing& listing,
                                      std::span<const ItemView> items, std::uint64_t started_id,
                                      const NameChecks& checks);
// Free for a video download being added: as above, but any item of the folder with the stem
// takes it, whatever its state.
[[nodiscard]] bool video_name_is_free(std::string_view stem, const NameListing& listing,
                                      std::span<const ItemView> items, const NameChecks& checks);

struct TreeRow {
  bool folder = false;
  std::string name;
};
// Folders before files; then lower-cased names byte by byte, a prefix first. Use with a stable sort.
[[nodiscard]] bool tree_order(const TreeRow& a, const TreeRow& b);

}  // namespace app
