#pragma once
// Rows of links handed over to the program: a browser's list of links, and the sample playlist
// of the off-screen test mode. UI thread.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace intake {

// What every link of one hand-off shares.
struct LinkBatch {
  std::optional<std::string> page{};        // the page the links came from, when given
  std::optional<std::string> user_agent{};  // the browser's
  bool is_private = false;                // from a private window
};
struct LinkRow {
  std::string address{};
  std::optional<std::string> page{};
  std::string name{};  // worked out from the address; empty when the address does not parse
  std::optional<std::string> user_agent{};
  bool is_private = false;
  bool operator==(const LinkRow&) const = default;
};
// One row per link, in order.
[[nodiscard]] std::vector<LinkRow> link_rows(std::span<const std::string> links, const LinkBatch& batch);

struct SampleEntry {
  std::string title{};
  std::optional<double> duration{};  // seconds
  bool unavailable = false;
};
struct PlaylistRow {
  std::string address{};
  std::string title{};
  std::optional<double> duration{};
  bool unavailable = false;
  bool operator==(const PlaylistRow&) const = default;
};
// Each entry as it is, with the address `watch_address` followed by its position counted from 1.
[[nodiscard]] std::vector<PlaylistRow> sample_playlist_rows(std::span<const SampleEntry> entries,
                                                            std::string_view watch_address);

}  // namespace intake
