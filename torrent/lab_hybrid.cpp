/*
 * Makes a .torrent in memory from a path on disk, then parses the encoded bytes again and takes
 * both info hashes from them, so the hashes belong to exactly the bytes returned.
 */
#include "torrent/lab_hybrid.h"

#include "torrent/torrent_create.h"

#include <libtorrent/bencode.hpp>
#include <libtorrent/create_torrent.hpp>
#include <libtorrent/hex.hpp>
#include <libtorrent/torrent_info.hpp>

namespace torrent {

std::optional<HybridTorrent> create_hybrid_torrent(const std::filesystem::path& path) {
  lt::file_storage files;
  lt::add_files(files, path.string());
  if (files.num_files() == 0) return std::nullopt;
  lt::create_torrent maker(files, static_cast<int>(kCreatePieceLength));
  lt::error_code ec;
  // The names add_files stored begin with the last component of the path, so hashing has to look
  // them up from its parent folder.
  lt::set_piece_hashes(maker, path.parent_path().string(), ec);
  if (ec) return std::nullopt;
  HybridTorrent out;
  lt::bencode(std::back_inserter(out.bytes), maker.generate());
  const lt::torrent_info info(lt::span<char const>(out.bytes.data(), static_cast<std::ptrdiff_t>(out.bytes.size())), ec,
                              lt::from_span);
  if (ec || !info.info_hashes().has_v1() || !info.info_hashes().has_v2()) return std::nullopt;
  out.v1 = lt::aux::to_hex(info.info_hashes().v1);
  out.short_v2 = lt::aux::to_hex(info.info_hashes().get_best());
  return out;
}

}  // namespace torrent
