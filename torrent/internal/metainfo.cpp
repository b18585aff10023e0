/*
 * Turns torrent file bytes into a checked torrent_info, and a torrent_info back into bytes or into
 * a file listing. It also converts between info hashes and their hex keys. checked_info judges the
 * names as they stand in the raw data, while listing_of takes its paths from the engine's original
 * file storage.
 */
#include "torrent/internal/metainfo.h"

#include "torrent/name_safety.h"
#include "torrent/torrent_key.h"

#include <libtorrent/bdecode.hpp>
#include <libtorrent/bencode.hpp>
#include <libtorrent/entry.hpp>
#include <libtorrent/error_code.hpp>

#include <vector>

namespace torrent::internal {
namespace {

// The file list as the torrent names it, before the engine tidies any name.
std::optional<std::vector<NamedFile>> raw_files(const lt::bdecode_node& info) {
  const auto name_node = info.dict_find_string("name.utf-8") ? info.dict_find_string("name.utf-8")
                                                             : info.dict_find_string("name");
  std::vector<NamedFile> files;
  const auto list = info.dict_find_list("files");
  // Without a "files" list the torrent is a single file called by the torrent's name, with a fixed
  // name standing in for an empty one.
  if (!list) {
    // Raw bytes: the name check refuses a name that is not UTF-8 rather than judging a repaired copy.
    std::string name = name_node ? std::string(name_node.string_value()) : std::string();
    files.push_back({{name.empty() ? std::string("torrent-content") : std::move(name)}, false});
    return files;
  }
  for (int i = 0; i < list.list_size(); ++i) {
    const auto file = list.list_at(i);
    // One entry that is no dictionary makes the whole list count as damaged, and checked_info then
    // refuses the torrent.
    if (file.type() != lt::bdecode_node::dict_t) return std::nullopt;
    auto path = file.dict_find_list("path.utf-8");
    if (!path) path = file.dict_find_list("path");
    NamedFile out;
    // A "p" among the attributes marks a padding file, which only fills space between real files.
    out.padding = file.dict_find_string_value("attr").find('p') != std::string_view::npos;
    if (path) {
      for (int j = 0; j < path.list_size(); ++j) out.components.emplace_back(path.list_string_value_at(j));
    }
    files.push_back(std::move(out));
  }
  return files;
}

}  // namespace

std::string hex_of(const lt::sha1_hash& hash) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char byte : hash) {
    // The high half of the byte comes first, so 0x3f gives "3f".
    out += kHex[(static_cast<unsigned char>(byte) >> 4) & 0xF];
    out += kHex[static_cast<unsigned char>(byte) & 0xF];
  }
  return out;
}

// A hybrid torrent has both hashes and is keyed by its v1 hash; the best hash serves only when
// there is no v1.
std::string key_text(const lt::info_hash_t& hashes) { return hex_of(hashes.has_v1() ? hashes.v1 : hashes.get_best()); }

std::string key_of(const lt::torrent_handle& handle) { return key_text(handle.info_hashes()); }

std::optional<lt::sha1_hash> parse_key(std::string_view text) {
  const auto key = normal_key(text);
  if (!key || key->size() != 40) return std::nullopt;
  lt::sha1_hash hash;
  for (std::size_t i = 0; i < 20; ++i) {
    // The arithmetic holds for lower-case digits only, so it works on the key from normal_key and
    // not on the caller's text. "a3" gives 10 << 4 | 3, which is 163.
    const auto digit = [&](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    hash[static_cast<int>(i)] = static_cast<char>(digit((*key)[2 * i]) << 4 | digit((*key)[2 * i + 1]));
  }
  return hash;
}

std::expected<std::shared_ptr<lt::torrent_info>, TorrentError> checked_info(const std::string& bytes) {
  lt::error_code ec;
  const lt::bdecode_node root = lt::bdecode(lt::span<char const>(bytes.data(), static_cast<std::ptrdiff_t>(bytes.size())), ec);
  if (ec || root.type() != lt::bdecode_node::dict_t) return std::unexpected(TorrentError::not_torrent());
  const auto info_node = root.dict_find_dict("info");
  if (!info_node) return std::unexpected(TorrentError::not_torrent());
  auto info = std::make_shared<lt::torrent_info>(root, ec);
  if (ec) return std::unexpected(other_error(ec.message()));
  // The names are read from the decoded data and not from info, because the engine may already
  // have altered them there.
  const auto files = raw_files(info_node);
  if (!files) return std::unexpected(other_error("the torrent's file list is damaged"));
  if (auto problem = find_unsafe_file(*files, true, true)) {
    return std::unexpected(TorrentError::unsafe_name(std::move(problem->first), std::string(problem->second)));
  }
  return info;
}

std::string metainfo_bytes(const lt::torrent_info& info) {
  lt::entry metainfo(lt::entry::dictionary_t);
  if (!info.trackers().empty()) {
    lt::entry::list_type tiers;
    // Each tracker gets a tier of its own, in the order the engine lists them.
    for (const auto& tracker : info.trackers()) tiers.emplace_back(lt::entry::list_type{lt::entry(tracker.url)});
    metainfo["announce-list"] = std::move(tiers);
  }
  const auto section = info.info_section();
  // The info section is copied byte for byte; encoding it anew could change the info hash and with
  // it the torrent's identity.
  metainfo["info"] = lt::entry::preformatted_type(section.begin(), section.end());
  std::string bytes;
  lt::bencode(std::back_inserter(bytes), metainfo);
  return bytes;
}

ListedTorrent listing_of(const lt::torrent_info& info, std::string bytes) {
  ListedTorrent out;
  out.info_hash = key_text(info.info_hashes());
  out.name = info.name().empty() ? out.info_hash : info.name();
  // The torrent's own paths: an added torrent's files are renamed to leave its name out.
  const auto& storage = info.orig_files();
  // An empty info section counts as several files, which also keeps it from being decoded. A
  // single file inside a "files" list has the torrent's name in front of its path as well, so the
  // count alone can't decide.
  const bool multi = storage.num_files() > 1 || info.info_section().size() == 0 ||
                     lt::bdecode(info.info_section()).dict_find_list("files");
  // Padding files are listed too, only marked: add_params looks paths up by the engine's file
  // index, so leaving one out would shift the paths after it.
  for (const auto index : storage.file_range()) {
    TorrentFile file;
    std::string path = storage.file_path(index);
    if (multi) {
      // The engine's paths start with the torrent's name; ours are inside the torrent.
      const auto slash = path.find('/');
      // Only the first part goes: "Album/cd1/a.flac" becomes "cd1/a.flac".
      if (slash != std::string::npos) path.erase(0, slash + 1);
    }
    file.path = std::move(path);
    file.length = static_cast<std::uint64_t>(storage.file_size(index));
    file.padding = storage.pad_file_at(index);
    out.files.push_back(std::move(file));
  }
  out.torrent_bytes = std::move(bytes);
  return out;
}

ListedTorrent listing(const lt::torrent_info& info) { return listing_of(info, {}); }

}  // namespace torrent::internal
