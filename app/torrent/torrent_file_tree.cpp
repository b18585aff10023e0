/*
 * Builds a folder tree from a flat file listing and answers the window's questions about it. Nodes
 * sit in one vector and refer to each other by index, with node 0 as root; `expanded` runs
 * parallel to the nodes, while `selected` runs parallel to the listing, padding included. Check
 * marks are kept per file only, and a folder's state is worked out from the files below it.
 * Methods that take a listing expect the one the tree was built from.
 */
#include "app/torrent/torrent_file_tree.h"

#include <algorithm>
#include <ranges>
#include <utility>

#include <unicode/unistr.h>

namespace torrents {
namespace {

// The path's components; both slashes separate, empty components are dropped.
std::vector<std::string> components(std::string_view path) {
  std::vector<std::string> out;
  std::string part;
  for (const char c : path) {
    if (c == '/' || c == '\\') {
      if (!part.empty()) out.push_back(std::move(part));
      // A moved-from string has no guaranteed content, so it is emptied before the next component.
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  if (!part.empty()) out.push_back(std::move(part));
  return out;
}

// Returns an index rather than a reference, because push_back may move all nodes.
std::size_t add_node(TorrentFileTree& tree, std::size_t parent, std::string name, std::optional<std::uint64_t> file) {
  TorrentTreeNode node{.file = file, .name = std::move(name), .depth = tree.nodes[parent].depth + 1};
  tree.nodes.push_back(std::move(node));
  tree.nodes[parent].children.push_back(tree.nodes.size() - 1);
  return tree.nodes.size() - 1;
}

// Full Unicode lower case, compared byte by byte.
std::string lower(std::string_view text) {
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
      .toLower()
      .toUTF8String(out);
  return out;
}

}  // namespace

bool compare_nodes(const TorrentTreeNode& a, const TorrentTreeNode& b) {
  // Folder "Zoo" comes before file "abc". Names that differ only in case, such as "A.txt" and
  // "a.txt", compare as equal, and the stable sort then keeps their listing order.
  if (a.is_file() != b.is_file()) return !a.is_file();
  return lower(a.name) < lower(b.name);
}

TorrentFileTree TorrentFileTree::build(const torrent::ListedTorrent& listed) {
  TorrentFileTree tree;
  // Padding starts unselected and stays so: toggles go through the nodes' file lists, which hold
  // no padding, and select_all skips it. The counts below rely on this.
  for (const auto& f : listed.files) tree.selected.push_back(!f.padding);
  tree.nodes.push_back(TorrentTreeNode{.name = listed.name});
  std::size_t real_files = 0;
  for (std::uint64_t number = 0; number < listed.files.size(); ++number) {
    const torrent::TorrentFile& f = listed.files[number];
    if (f.padding) continue;
    ++real_files;
    tree.nodes[0].files.push_back(number);
    tree.nodes[0].size += f.length;
    const std::vector<std::string> parts = components(f.path);
    std::size_t current = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      std::optional<std::size_t> next;
      // Only folder components are looked up: "a/b.txt" and "a/c.txt" share the node "a", but the
      // last component gets a new node for each file. Names must match exactly, including case.
      if (i + 1 < parts.size()) {
        for (const std::size_t child : tree.nodes[current].children) {
          if (!tree.nodes[child].is_file() && tree.nodes[child].name == parts[i]) next = child;
          if (next) break;
        }
      }
      if (!next) next = add_node(tree, current, parts[i], i + 1 < parts.size() ? std::nullopt : std::optional(number));
      current = *next;
      // Each node on the path collects the file and its length, so a folder's size and check state
      // need no walk through its children.
      tree.nodes[current].files.push_back(number);
      tree.nodes[current].size += f.length;
    }
  }
  for (auto& node : tree.nodes) {
    // Only the child indices are reordered; the nodes stay in place, so indices held elsewhere
    // remain valid.
    std::ranges::stable_sort(node.children, [&](std::size_t a, std::size_t b) {
      return compare_nodes(tree.nodes[a], tree.nodes[b]);
    });
  }
  // One file: its first node stands in for the torrent's folder.
  if (real_files < 2 && !tree.nodes[0].children.empty()) {
    // For a lone "a.txt" the file node trades places with the root, since callers start at node 0.
    // The old root is emptied first and remains in the vector with no node pointing to it.
    const std::size_t first = tree.nodes[0].children.front();
    tree.nodes[first].depth = 0;
    tree.nodes[0].children.clear();
    tree.nodes[0].files.clear();
    std::swap(tree.nodes[0], tree.nodes[first]);
  }
  // Done after the swap, because the depths and positions are final only now. The root and its
  // direct children start open.
  for (const auto& node : tree.nodes) tree.expanded.push_back(node.depth < 2);
  return tree;
}

std::vector<std::size_t> TorrentFileTree::visible_rows() const {
  std::vector<std::size_t> rows;
  if (nodes.empty()) return rows;
  std::vector<std::size_t> stack{0};
  while (!stack.empty()) {
    const std::size_t node = stack.back();
    stack.pop_back();
    rows.push_back(node);
    if (expanded[node]) {
      // Pushed in reverse so that the first child is popped first: children {3, 1} go on as 1, 3
      // and come off as 3, 1. A closed folder keeps its own row but adds none below it.
      for (const std::size_t child : nodes[node].children | std::views::reverse) stack.push_back(child);
    }
  }
  return rows;
}

CheckState TorrentFileTree::check_state(std::size_t node) const {
  const auto& files = nodes[node].files;
  const auto on = std::ranges::count_if(files, [&](std::uint64_t f) { return selected[f]; });
  // Tested first, so a node without files is unchecked rather than checked with 0 of 0. With 2 of
  // 3 files on, the state is mixed.
  if (on == 0) return CheckState::unchecked;
  return static_cast<std::size_t>(on) == files.size() ? CheckState::checked : CheckState::mixed;
}

void TorrentFileTree::toggle_check(std::size_t node) {
  // A mixed folder becomes fully checked; only a fully checked one is cleared.
  const bool all = check_state(node) == CheckState::checked;
  for (const std::uint64_t f : nodes[node].files) selected[f] = !all;
}

void TorrentFileTree::toggle_expanded(std::size_t node) { expanded[node] = !expanded[node]; }

void TorrentFileTree::select_all(const torrent::ListedTorrent& listed) {
  // Bounded by both lists, so a listing of another length cannot lead to an index out of range.
  for (std::size_t i = 0; i < selected.size() && i < listed.files.size(); ++i) selected[i] = !listed.files[i].padding;
}

void TorrentFileTree::select_none() { std::fill(selected.begin(), selected.end(), false); }

std::uint64_t TorrentFileTree::chosen_count() const {
  return static_cast<std::uint64_t>(std::ranges::count(selected, true));
}

std::uint64_t TorrentFileTree::chosen_size(const torrent::ListedTorrent& listed) const {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < selected.size() && i < listed.files.size(); ++i)
    if (selected[i]) sum += listed.files[i].length;
  return sum;
}

std::optional<std::vector<std::uint64_t>> TorrentFileTree::chosen_files(const torrent::ListedTorrent& listed) const {
  bool all = true;
  std::vector<std::uint64_t> out;
  for (std::uint64_t i = 0; i < selected.size() && i < listed.files.size(); ++i) {
    // An unselected padding file does not count as a gap. For a file, padding and a file, choosing
    // both real files gives none, choosing the last gives {2}, and choosing nothing gives an empty
    // list, which is not the same as none.
    if (selected[i]) out.push_back(i);
    else if (!listed.files[i].padding) all = false;
  }
  if (all) return std::nullopt;
  return out;
}

}  // namespace torrents
