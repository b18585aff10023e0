#pragma once
// The files of a listed torrent as a tree for the add-torrent window: a node per folder and per
// file, folders before files and names in lower case, a check mark per file (padding files never
// shown nor chosen), the folders that are open and the rows they leave in view. Pure.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "torrent/listed_torrent.h"

namespace torrents {

enum class CheckState : std::uint8_t { unchecked = 0, mixed = 1, checked = 2 };

struct TorrentTreeNode {
  std::optional<std::uint64_t> file{};  // the file number of a file node; none for a folder
  std::string name{};
  std::vector<std::size_t> children{};  // in display order
  std::vector<std::uint64_t> files{};   // every non-padding file at or below, in listing order
  unsigned depth = 0;
  std::uint64_t size = 0;
  [[nodiscard]] bool is_file() const { return file.has_value(); }
};

struct TorrentFileTree {
  std::vector<TorrentTreeNode> nodes{};  // node 0 is the root
  std::vector<bool> selected{};          // per file of the listing
  std::vector<bool> expanded{};          // per node

  [[nodiscard]] static TorrentFileTree build(const torrent::ListedTorrent& listed);
  [[nodiscard]] std::vector<std::size_t> visible_rows() const;
  [[nodiscard]] CheckState check_state(std::size_t node) const;
  void toggle_check(std::size_t node);
  void toggle_expanded(std::size_t node);
  // Every non-padding file chosen ("Select all") or none ("Select none").
  void select_all(const torrent::ListedTorrent& listed);
  void select_none();
  // The chosen non-padding files: their count and bytes.
  [[nodiscard]] std::uint64_t chosen_count() const;
  [[nodiscard]] std::uint64_t chosen_size(const torrent::ListedTorrent& listed) const;
  // None when every non-padding file is chosen, else the ascending numbers of the chosen files.
  [[nodiscard]] std::optional<std::vector<std::uint64_t>> chosen_files(const torrent::ListedTorrent& listed) const;
};

// Whether `a` sorts before `b` among the children of one folder.
[[nodiscard]] bool compare_nodes(const TorrentTreeNode& a, const TorrentTreeNode& b);

}  // namespace torrents
