/*
 * Builds the libtorrent parameters for one torrent and feeds in what was recorded of its pieces.
 * add_params comes first, because it sets the torrent info, renamed paths and file priorities that
 * path_in and is_chosen read later. give_kept_pieces then loads both records, has the left-out
 * files that are not whole dropped, writes back a record that changed, and passes the results to
 * set_have_pieces and set_partial_pieces.
 */
#include "torrent/internal/add_params.h"

#include "torrent/internal/metainfo.h"
#include "torrent/internal/unfinished_left_out.h"
#include "torrent/trackers.h"

#include <libtorrent/bdecode.hpp>
#include <libtorrent/download_priority.hpp>

#include <algorithm>

namespace torrent::internal {

lt::add_torrent_params add_params(std::shared_ptr<lt::torrent_info> info, const std::filesystem::path& folder,
                                  const std::optional<std::vector<std::uint64_t>>& files, bool paused) {
  // Taken before info is moved into params. Its files stand in the engine's file order, so an
  // engine file index also finds the path here.
  const auto listed = listing_of(*info, {});
  // Web seeds pass the tracker host rule: no requests to this computer or the local network.
  std::vector<lt::web_seed_entry> seeds;
  for (const auto& seed : info->web_seeds()) {
    if (trackers::is_usable_web_seed(seed.url)) seeds.push_back(seed);
  }
  info->set_web_seeds(std::move(seeds));
  lt::add_torrent_params params;
  params.ti = std::move(info);
  params.save_path = folder.string();
  // libtorrent's default flags include both paused and auto_managed; left set, an add with paused
  // false would still start paused and be run by the engine's queue.
  params.flags &= ~(lt::torrent_flags::paused | lt::torrent_flags::auto_managed);
  if (paused) params.flags |= lt::torrent_flags::paused;
  const auto& storage = params.ti->files();
  // Our folder already carries the torrent's name: the files go straight into it.
  if (storage.num_files() > 1 || lt::bdecode(params.ti->info_section()).dict_find_list("files")) {
    for (const auto index : storage.file_range()) {
      params.renamed_files[index] = listed.files[static_cast<std::size_t>(static_cast<int>(index))].path;
    }
  }
  if (files) {
    // Every file is left out first, then the listed ones are turned on: with four files and the
    // numbers 1 and 9, only the second file is downloaded and 9 is ignored. An empty list
    // downloads nothing; no list leaves the priorities empty, which leaves out nothing.
    params.file_priorities.assign(static_cast<std::size_t>(storage.num_files()), lt::dont_download);
    for (const auto number : *files) {
      if (number < params.file_priorities.size()) params.file_priorities[number] = lt::default_priority;
    }
  }
  return params;
}

void set_have_pieces(lt::add_torrent_params& params, const std::optional<std::vector<bool>>& pieces) {
  // A record of another length can't be matched to this torrent's pieces, so it is ignored as a
  // whole and have_pieces stays as it was.
  if (!pieces || static_cast<int>(pieces->size()) != params.ti->num_pieces()) return;
  params.have_pieces.resize(static_cast<int>(pieces->size()));
  for (std::size_t i = 0; i < pieces->size(); ++i) {
    if ((*pieces)[i]) params.have_pieces.set_bit(lt::piece_index_t(static_cast<int>(i)));
  }
}

namespace {

// Where the engine puts a file of `params` on disk.
std::filesystem::path path_in(const lt::add_torrent_params& params, lt::file_index_t file) {
  const auto renamed = params.renamed_files.find(file);
  if (renamed != params.renamed_files.end()) return std::filesystem::path(params.save_path) / renamed->second;
  return params.ti->files().file_path(file, params.save_path);
}

bool is_chosen(const lt::add_torrent_params& params, lt::file_index_t file) {
  const auto number = static_cast<std::size_t>(static_cast<int>(file));
  // A file past the end of the priorities is chosen, so empty priorities mean the whole torrent.
  return number >= params.file_priorities.size() || params.file_priorities[number] != lt::dont_download;
}

}  // namespace

void give_kept_pieces(lt::add_torrent_params& params, const std::filesystem::path& session_dir, const std::string& key) {
  const auto map_path = piece_map_path(session_dir, key);
  const auto partial_path = partial_pieces_path(session_dir, key);
  auto pieces = read_piece_map(map_path);
  auto partial = read_partial_pieces(partial_path);
  const auto pieces_before = pieces;
  const auto partial_before = partial;
  drop_unfinished_left_out(params, pieces, partial);
  // The kept records no longer count the pieces of a deleted file: a start after a crash must not
  // take them for present.
  if (pieces != pieces_before) (void)write_piece_map(map_path, *pieces);
  if (partial != partial_before) (void)write_partial_pieces(partial_path, *partial);
  // This order matters: set_partial_pieces skips the pieces that have_pieces already marks as
  // present.
  set_have_pieces(params, pieces);
  set_partial_pieces(params, partial);
}

void set_partial_pieces(lt::add_torrent_params& params, const std::optional<PartialPieces>& partial) {
  if (!params.ti || !partial) return;
  const auto& files = params.ti->files();
  for (const auto& [number, blocks] : *partial) {
    if (number >= static_cast<std::uint32_t>(files.num_pieces())) continue;
    const lt::piece_index_t piece(static_cast<int>(number));
    if (params.have_pieces.size() > static_cast<int>(number) && params.have_pieces.get_bit(piece)) continue;
    const int size = files.piece_size(piece);
    // The block count is rounded up: a last piece of 40000 bytes has three blocks of at most
    // 16384, the third holding 7232. A record with any other count is skipped.
    if (blocks.size() != static_cast<std::size_t>((size + lt::default_block_size - 1) / lt::default_block_size)) continue;
    // A block counts only where its chosen files reach on disk (one deleted or cut meanwhile would
    // be read back short); a left-out file's bytes are in the part file.
    const auto on_disk = [&](int block) {
      const int from = block * lt::default_block_size;
      for (const auto& slice : files.map_block(piece, from, std::min(lt::default_block_size, size - from))) {
        if (files.pad_file_at(slice.file_index) || !is_chosen(params, slice.file_index)) continue;
        std::error_code ec;
        const auto length = std::filesystem::file_size(path_in(params, slice.file_index), ec);
        if (ec || length < static_cast<std::uintmax_t>(slice.offset + slice.size)) return false;
      }
      return true;
    };
    lt::bitfield bits(static_cast<int>(blocks.size()));
    bool any = false;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      if (blocks[i] && on_disk(static_cast<int>(i))) {
        bits.set_bit(static_cast<int>(i));
        any = true;
      }
    }
    if (any) params.unfinished_pieces.emplace(piece, std::move(bits));
  }
}

void drop_unfinished_left_out(const lt::add_torrent_params& params, std::optional<std::vector<bool>>& pieces,
                              std::optional<PartialPieces>& partial) {
  if (!params.ti || params.file_priorities.empty()) return;
  const auto path_of = [&](lt::file_index_t file) { return path_in(params, file); };
  const auto chosen = [&](lt::file_index_t file) { return is_chosen(params, file); };
  // The call runs once, before the loop, so files are deleted and pieces updated even when there
  // is no partial record. Each range includes its last piece.
  for (const auto& [first, last] : drop_unfinished_left_out(params.ti->files(), path_of, chosen, pieces)) {
    if (!partial) continue;
    std::erase_if(*partial, [&](const auto& entry) { return entry.first >= first && entry.first <= last; });
  }
}

}  // namespace torrent::internal
