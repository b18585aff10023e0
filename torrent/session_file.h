#pragma once
// The session folder's "session.json" and the <hash>.torrent and <hash>.bitv files beside it, and
// the clean-up that runs before every session start.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace torrent {

// What the session keeps of one torrent across restarts (one entry of "torrents").
struct SessionEntry {
  std::string info_hash{};  // lower-case key
  std::vector<std::string> trackers{};
  std::string save_path{};
  std::optional<std::vector<std::uint64_t>> files{};  // chosen file numbers; none: all
  bool paused = false;
  std::uint64_t download_limit = 0;  // bytes per second, 0 unlimited
  std::uint64_t upload_limit = 0;
  std::uint8_t piece_order = 2;  // 0 in order, 1 in order with first and last first, 2 normal
  // "address:port" where the peers it knew listen (those that only called in too, once they told
  // their port), called first after a restart; most useful first.
  std::vector<std::string> peers{};
};

// Drops entries whose info hash is not a key (touching no file) and entries whose .torrent file is
// gone or not a safe torrent (deleting it, the piece map and the partial pieces); other read errors keep the entry.
// Filters the trackers of every kept .torrent file and saved tracker list. Never fails: whatever
// can't be read or written is left as it was. Blocks; runs before the session exists.
void repair_session_file(const std::filesystem::path& session_dir, bool proxy_in_use);

// The entries of "session.json" in key order; empty when the file is missing or unreadable.
[[nodiscard]] std::vector<SessionEntry> read_session_entries(const std::filesystem::path& session_dir);

// Replaces "session.json" with these entries; false when the save failed.
bool write_session_entries(const std::filesystem::path& session_dir, const std::vector<SessionEntry>& entries);

[[nodiscard]] std::filesystem::path kept_torrent_path(const std::filesystem::path& session_dir, const std::string& key);
[[nodiscard]] std::filesystem::path piece_map_path(const std::filesystem::path& session_dir, const std::string& key);

// Pieces begun but not finished: for each by number, which of its blocks are on disk.
using PartialPieces = std::map<std::uint32_t, std::vector<bool>>;

[[nodiscard]] std::filesystem::path partial_pieces_path(const std::filesystem::path& session_dir, const std::string& key);
// A partial pieces file ("<hash>.blocks"): a 32-bit big-endian count, then per piece its 32-bit
// number and block count and the blocks' bits as in a piece map. None when missing or damaged.
[[nodiscard]] std::optional<PartialPieces> read_partial_pieces(const std::filesystem::path& path);
bool write_partial_pieces(const std::filesystem::path& path, const PartialPieces& pieces);

// A piece map file: one bit per piece, the most significant bit of each byte first.
[[nodiscard]] std::optional<std::vector<bool>> read_piece_map(const std::filesystem::path& path);
bool write_piece_map(const std::filesystem::path& path, const std::vector<bool>& pieces);

}  // namespace torrent
