// The checks and readings of .torrent bytes that need no session.
#include "torrent/torrent_session.h"

#include "torrent/internal/metainfo.h"
#include "torrent/trackers.h"

#include <libtorrent/torrent_info.hpp>

#include <fmt/format.h>

#include <cctype>

namespace torrent {

using internal::checked_info;
using internal::key_text;
using internal::listing_of;

// The result is inverted compared with the functions below: an empty optional means the bytes
// passed, a value is the reason they didn't.
std::optional<TorrentError> check_torrent_bytes(const std::string& bytes) {
  auto info = checked_info(bytes);
  if (!info) return std::move(info.error());
  return std::nullopt;
}

// Runs the same check as check_torrent_bytes, so bytes refused there give the same error here
// instead of a list.
std::expected<std::vector<TorrentFile>, TorrentError> metadata_files(const std::string& bytes) {
  auto info = checked_info(bytes);
  if (!info) return std::unexpected(std::move(info.error()));
  return listing_of(**info, {}).files;
}

// Parses with libtorrent directly, not through checked_info, and reports any parse failure as an
// empty optional, without a reason. The error_code overload keeps bad input from throwing.
std::optional<std::string> info_hash_of(const std::string& bytes) {
  lt::error_code ec;
  const lt::torrent_info info(lt::span<char const>(bytes.data(), static_cast<std::ptrdiff_t>(bytes.size())), ec,
                              lt::from_span);
  if (ec) return std::nullopt;
  return key_text(info.info_hashes());
}

std::optional<std::string> part_file_name(const std::string& bytes) {
  lt::error_code ec;
  const lt::torrent_info info(lt::span<char const>(bytes.data(), static_cast<std::ptrdiff_t>(bytes.size())), ec,
                              lt::from_span);
  if (ec) return std::nullopt;
  // The engine names it by the hash it calls the torrent's best.
  return "." + internal::hex_of(info.info_hashes().get_best()) + ".parts";
}

// The hash and name come from the parsed info, while the trackers are read again from the raw
// bytes. An empty name leaves out dn altogether.
std::optional<std::string> magnet_from_torrent(const std::string& bytes) {
  lt::error_code ec;
  const lt::torrent_info info(lt::span<char const>(bytes.data(), static_cast<std::ptrdiff_t>(bytes.size())), ec,
                              lt::from_span);
  if (ec) return std::nullopt;
  // Form-style encoding: "a b+c" becomes "a+b%2Bc", so a literal plus stays distinct from a space.
  // UTF-8 text is escaped byte by byte.
  const auto encode = [](std::string_view value) {
    std::string out;
    for (const char c : value) {
      // std::isalnum is undefined for negative values, which a plain char above 0x7F can be.
      const auto byte = static_cast<unsigned char>(c);
      if (std::isalnum(byte) || c == '*' || c == '-' || c == '.' || c == '_') {
        out += c;
      } else if (c == ' ') {
        out += '+';
      } else {
        out += fmt::format("%{:02X}", byte);
      }
    }
    return out;
  };
  std::string out = "magnet:?xt=urn:btih:" + key_text(info.info_hashes());
  if (!info.name().empty()) out += "&dn=" + encode(info.name());
  for (const auto& tracker : trackers::torrent_trackers(bytes)) out += "&tr=" + encode(tracker);
  return out;
}

}  // namespace torrent
