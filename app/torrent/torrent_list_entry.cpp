/*
 * Turns a torrent into what its list entry carries, a magnet address and a target path, and tells
 * whether a web address names a .torrent file. The functions share no state and work only from
 * their arguments. Chosen file numbers are positions in the torrent's whole file list, padding
 * files included.
 */
#include "app/torrent/torrent_list_entry.h"

#include <algorithm>
#include <string>

#include "core/ascii.h"
#include "core/form_text.h"

namespace torrents {
namespace {

// The length check comes first: with a shorter text the subtraction would wrap around and `substr`
// would throw.
bool names_torrent_file(std::string_view text) {
  constexpr std::string_view kSuffix = ".torrent";
  return text.size() >= kSuffix.size() && ascii::lower(text.substr(text.size() - kSuffix.size())) == kSuffix;
}

// An all-blank text gives an empty view. For " a/b " the first kept position is 1 and the last 3,
// so the length is 3.
std::string_view blank_trimmed(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool number_chosen(const std::optional<std::vector<std::uint64_t>>& files, std::uint64_t number) {
  return !files || std::find(files->begin(), files->end(), number) != files->end();
}

}  // namespace

url::Url magnet_link(std::string_view hash, std::string_view name, const std::vector<std::string>& peers) {
  std::string text = "magnet:?xt=urn:btih:";
  text += hash;
  text += "&dn=";
  text += form::encode_text(name);
  // Written as they are, as other programs read them; anything but an address and port is left out.
  for (const auto& peer : peers) {
    const bool plain = !peer.empty() && std::all_of(peer.begin(), peer.end(), [](char c) {
      return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '.' || c == ':' ||
             c == '[' || c == ']';
    });
    if (!plain) continue;
    text += "&x.pe=";
    text += peer;
  }
  // Only a hash with bytes a query can't hold would be changed here: they are percent-encoded.
  return url::Url::magnet(text).value_or(url::Url());
}

bool looks_like_torrent_file(const url::Url& address, std::optional<std::string_view> file_name,
                             std::optional<std::string_view> content_type) {
  if (address.scheme() != "http" && address.scheme() != "https") return false;
  if (names_torrent_file(address.path())) return true;
  if (file_name && names_torrent_file(*file_name)) return true;
  if (!content_type) return false;
  // Without a ";" `find` gives npos and the whole text is taken.
  const std::string_view type = blank_trimmed(content_type->substr(0, content_type->find(';')));
  return ascii::lower(type) == "application/x-bittorrent";
}

std::filesystem::path list_target_path(const torrent::ListedTorrent& torrent,
                                       const std::filesystem::path& chosen_folder,
                                       const std::optional<std::vector<std::uint64_t>>& files) {
  const std::filesystem::path folder = torrent::output_folder(torrent, chosen_folder);
  std::size_t real = 0;
  const torrent::TorrentFile* only_chosen = nullptr;
  std::size_t chosen = 0;
  for (std::size_t number = 0; number < torrent.files.size(); ++number) {
    const auto& file = torrent.files[number];
    // Skipped in the counts, but `number` still advances: in a, padding, b the last file stays
    // number 2.
    if (file.padding) continue;
    ++real;
    if (number_chosen(files, number)) {
      ++chosen;
      only_chosen = &file;
    }
  }
  // `only_chosen` is set whenever `chosen` is 1. One file chosen out of two real ones still gives
  // the folder.
  if (real == 1 && chosen == 1) return folder / std::filesystem::path(only_chosen->path);
  return folder;
}

}  // namespace torrents
