/*
 * Reads, repairs and writes the files of the session folder. session.json goes through
 * read_session_json and save_session_json, and the files beside it are named after an entry's key.
 * repair_session_file edits the parsed JSON in place, so fields it doesn't know survive, while
 * write_session_entries builds the document anew from the entries alone. Piece maps and partial
 * pieces share one layout of big-endian numbers and bits, so a change to a reader must be matched
 * in its writer.
 */
#include "torrent/session_file.h"

#include "core/json_value.h"
#include "core/utf8.h"
#include "ipc/safe_save.h"
#include "torrent/internal/file_bytes.h"
#include "torrent/torrent_key.h"
#include "torrent/torrent_session.h"
#include "torrent/trackers.h"

#include <nlohmann/json.hpp>

#include <fmt/format.h>

namespace torrent {
namespace {

using nlohmann::json;

constexpr const char* kSessionFile = "session.json";

// "session.json" as one JSON value; none when missing, unreadable, not UTF-8 or not JSON (nested
// deeper than 128 included).
std::optional<json> read_session_json(const std::filesystem::path& session_dir) {
  const auto text = internal::read_file_bytes(session_dir / kSessionFile);
  if (!text || !utf8::valid(*text)) return std::nullopt;
  // This parser goes first and sets the nesting limit. The second parse makes the value that is
  // used, with exceptions off, so text it can't take comes back as discarded.
  if (!::json::parse(*text)) return std::nullopt;
  auto value = json::parse(*text, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

bool save_session_json(const std::filesystem::path& session_dir, const json& value) {
  // The replace handler writes U+FFFD for bytes that aren't UTF-8, where the default one would
  // throw.
  return ipc::save_file(session_dir / kSessionFile, value.dump(-1, ' ', false, json::error_handler_t::replace)).has_value();
}

// Whether an entry's .torrent file still gives a torrent: kept unless it is gone or its content is
// no safe torrent. The file's trackers are filtered on the way.
bool keep_entry_file(const std::filesystem::path& file, bool proxy_in_use) {
  const auto bytes = internal::read_file_bytes(file);
  // Only a missing file costs the entry its place. A read that fails for another reason, such as
  // denied access, may work at the next start.
  if (!bytes) return bytes.error() != std::errc::no_such_file_or_directory;
  // A value from check_torrent_bytes is a problem found, so none means the content passed.
  if (check_torrent_bytes(*bytes)) return false;
  // Compared first, so that a file the filter leaves as it was isn't written again at every start.
  if (const auto filtered = trackers::filter_torrent_trackers(*bytes, proxy_in_use); filtered && *filtered != *bytes) {
    (void)ipc::save_file(file, *filtered);
  }
  return true;
}

}  // namespace

std::filesystem::path kept_torrent_path(const std::filesystem::path& session_dir, const std::string& key) {
  return session_dir / fmt::format("{}.torrent", key);
}

std::filesystem::path piece_map_path(const std::filesystem::path& session_dir, const std::string& key) {
  return session_dir / fmt::format("{}.{}", key, "bitv");
}

void repair_session_file(const std::filesystem::path& session_dir, bool proxy_in_use) {
  auto root = read_session_json(session_dir);
  if (!root || !root->is_object()) return;
  const auto torrents = root->find("torrents");
  if (torrents == root->end() || !torrents->is_object()) return;
  bool changed = false;
  // The loop has no step of its own: erase gives the next entry, and only a kept entry reaches the
  // ++it at the end.
  for (auto it = torrents->begin(); it != torrents->end();) {
    auto& entry = it.value();
    const auto hash = entry.is_object() ? entry.find("info_hash") : entry.end();
    // The type is checked before get_ref, which throws on a value that isn't a string. An entry
    // that is no object or has no such hash gets no key and is dropped below.
    const auto key = (entry.is_object() && hash != entry.end() && hash->is_string())
                         ? normal_key(hash->get_ref<const std::string&>())
                         : std::nullopt;
    if (!key) {
      it = torrents->erase(it);
      changed = true;
      continue;
    }
    if (!keep_entry_file(kept_torrent_path(session_dir, *key), proxy_in_use)) {
      std::error_code ignored;
      // The files go before session.json is saved. If the program ends in between, the entry is
      // still listed without its .torrent file, and the next repair drops it.
      std::filesystem::remove(kept_torrent_path(session_dir, *key), ignored);
      std::filesystem::remove(piece_map_path(session_dir, *key), ignored);
      std::filesystem::remove(partial_pieces_path(session_dir, *key), ignored);
      it = torrents->erase(it);
      changed = true;
      continue;
    }
    if (const auto saved = entry.find("trackers"); saved != entry.end() && saved->is_array()) {
      const auto before = saved->size();
      json kept = json::array();
      for (const auto& tracker : *saved) {
        if (tracker.is_string() && trackers::is_usable_tracker(tracker.get_ref<const std::string&>(), proxy_in_use)) {
          kept.push_back(tracker);
        }
      }
      // The loop above only leaves items out, so an equal count means an equal list and nothing to
      // save.
      if (kept.size() != before) {
        *saved = std::move(kept);
        changed = true;
      }
    }
    ++it;
  }
  if (changed) (void)save_session_json(session_dir, *root);
}

std::vector<SessionEntry> read_session_entries(const std::filesystem::path& session_dir) {
  std::vector<SessionEntry> out;
  const auto root = read_session_json(session_dir);
  if (!root || !root->is_object()) return out;
  const auto torrents = root->find("torrents");
  if (torrents == root->end() || !torrents->is_object()) return out;
  for (const auto& [name, value] : torrents->items()) {
    if (!value.is_object()) continue;
    const auto key = normal_key(value.value("info_hash", std::string()));
    if (!key) continue;
    SessionEntry entry;
    entry.info_hash = *key;
    for (const auto& tracker : value.value("trackers", json::array())) {
      if (tracker.is_string()) entry.trackers.push_back(tracker.get<std::string>());
    }
    entry.save_path = value.value("save_path", std::string());
    // A missing list leaves files at none, which means all files; a list that is there but empty
    // stays an empty choice. The two must be kept apart.
    if (const auto files = value.find("files"); files != value.end() && files->is_array()) {
      std::vector<std::uint64_t> numbers;
      for (const auto& number : *files) {
        // Negative and fractional numbers, and anything that is no number, are skipped.
        if (number.is_number_unsigned()) numbers.push_back(number.get<std::uint64_t>());
      }
      entry.files = std::move(numbers);
    }
    entry.paused = value.value("paused", false);
    entry.download_limit = value.value("download_limit", std::uint64_t{0});
    entry.upload_limit = value.value("upload_limit", std::uint64_t{0});
    // Anything above 2 becomes 2, the normal order. The bound comes before the cast, since 256 cut
    // to eight bits would be 0, another valid order.
    entry.piece_order = static_cast<std::uint8_t>(std::min<unsigned>(value.value("piece_order", 2u), 2u));
    // Saved by later versions only; earlier ones read past it.
    if (const auto peers = value.find("peers"); peers != value.end() && peers->is_array()) {
      for (const auto& peer : *peers) {
        if (peer.is_string()) entry.peers.push_back(peer.get<std::string>());
      }
    }
    out.push_back(std::move(entry));
  }
  return out;
}

bool write_session_entries(const std::filesystem::path& session_dir, const std::vector<SessionEntry>& entries) {
  json torrents = json::object();
  for (const auto& entry : entries) {
    json value = {{"info_hash", entry.info_hash},
                  {"trackers", entry.trackers},
                  {"save_path", entry.save_path},
                  {"paused", entry.paused},
                  {"download_limit", entry.download_limit},
                  {"upload_limit", entry.upload_limit},
                  {"piece_order", entry.piece_order}};
    // Written only when a choice was made, so that none is read back as none and not as an empty
    // choice.
    if (entry.files) value["files"] = *entry.files;
    if (!entry.peers.empty()) value["peers"] = entry.peers;
    // Keyed by info hash: of two entries with the same hash the later one stays.
    torrents[entry.info_hash] = std::move(value);
  }
  return save_session_json(session_dir, json{{"torrents", std::move(torrents)}});
}

std::filesystem::path partial_pieces_path(const std::filesystem::path& session_dir, const std::string& key) {
  return session_dir / fmt::format("{}.{}", key, "blocks");
}

namespace {

// Appends the highest byte first: 258 becomes the bytes 0, 0, 1, 2.
void put_u32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (24 - 8 * i)) & 0xFF));
}

// The 32-bit big-endian number at `at`, moved past it; none past the end.
std::optional<std::uint32_t> take_u32(const std::string& bytes, std::size_t& at) {
  // The first test keeps the subtraction from wrapping when the position is past the end.
  if (at > bytes.size() || bytes.size() - at < 4) return std::nullopt;
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at++]);
  return value;
}

}  // namespace

// Reads piece after piece and gives up on the first one cut short, dropping those already read, so
// a caller never takes half a file for the whole.
std::optional<PartialPieces> read_partial_pieces(const std::filesystem::path& path) {
  const auto bytes = internal::read_file_bytes(path);
  if (!bytes) return std::nullopt;
  std::size_t at = 0;
  const auto count = take_u32(*bytes, at);
  if (!count) return std::nullopt;
  PartialPieces out;
  for (std::uint32_t n = 0; n < *count; ++n) {
    const auto piece = take_u32(*bytes, at);
    const auto blocks = take_u32(*bytes, at);
    // The bits must be there before the vector is made, so a damaged block count can't ask for
    // more memory than the file's size allows. Ten blocks need (10 + 7) / 8 = 2 bytes.
    if (!piece || !blocks || (bytes->size() - at) < (static_cast<std::size_t>(*blocks) + 7) / 8) return std::nullopt;
    std::vector<bool> bits(*blocks);
    // Block 10 is in the second byte of the bits, shifted down by 7 - 2 = 5.
    for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = (static_cast<unsigned char>((*bytes)[at + i / 8]) >> (7 - i % 8)) & 1;
    at += (bits.size() + 7) / 8;
    // A piece number that comes twice keeps its last bits.
    out.insert_or_assign(*piece, std::move(bits));
  }
  return out;
}

bool write_partial_pieces(const std::filesystem::path& path, const PartialPieces& pieces) {
  std::string bytes;
  put_u32(bytes, static_cast<std::uint32_t>(pieces.size()));
  for (const auto& [piece, blocks] : pieces) {
    put_u32(bytes, piece);
    put_u32(bytes, static_cast<std::uint32_t>(blocks.size()));
    std::string bits((blocks.size() + 7) / 8, '\0');
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      if (blocks[i]) bits[i / 8] = static_cast<char>(bits[i / 8] | (0x80 >> (i % 8)));
    }
    bytes += bits;
  }
  return ipc::save_file(path, bytes).has_value();
}

std::optional<std::vector<bool>> read_piece_map(const std::filesystem::path& path) {
  const auto bytes = internal::read_file_bytes(path);
  if (!bytes || bytes->size() < 4) return std::nullopt;
  // A 32-bit big-endian piece count, then the bits.
  std::size_t count = 0;
  for (int i = 0; i < 4; ++i) count = (count << 8) | static_cast<unsigned char>((*bytes)[static_cast<std::size_t>(i)]);
  // Extra bytes at the end are ignored, but too few give none: a file of 5 bytes holds 8 bits, so
  // a count of 9 is refused. The size test at the top keeps this subtraction from wrapping.
  if ((bytes->size() - 4) * 8 < count) return std::nullopt;
  std::vector<bool> pieces(count);
  for (std::size_t i = 0; i < count; ++i) {
    pieces[i] = (static_cast<unsigned char>((*bytes)[4 + i / 8]) >> (7 - i % 8)) & 1;
  }
  return pieces;
}

bool write_piece_map(const std::filesystem::path& path, const std::vector<bool>& pieces) {
  // The count takes 4 bytes and the bits are rounded up to whole bytes, so 10 pieces make 4 + 2 =
  // 6. Starting from zeros, only the pieces present need a write, and the unused last bits stay 0.
  std::string bytes(4 + (pieces.size() + 7) / 8, '\0');
  const auto count = static_cast<std::uint32_t>(pieces.size());
  for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>((count >> (24 - 8 * i)) & 0xFF);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    // Piece 10 sets 0x80 >> 2 = 0x20 in byte 4 + 1 = 5, the bit read_piece_map looks at.
    if (pieces[i]) bytes[4 + i / 8] = static_cast<char>(bytes[4 + i / 8] | (0x80 >> (i % 8)));
  }
  return ipc::save_file(path, bytes).has_value();
}

}  // namespace torrent
