#pragma once
// What the engine is given to add a torrent: a new add and the reload of a kept torrent alike.

#include "torrent/session_file.h"

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/torrent_info.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace torrent::internal {

// Files go straight into `folder` (which carries the torrent's name); `files` names the ticked ones
// (all when none); web seeds keep the tracker host rule.
[[nodiscard]] lt::add_torrent_params add_params(std::shared_ptr<lt::torrent_info> info, const std::filesystem::path& folder,
                                                const std::optional<std::vector<std::uint64_t>>& files, bool paused);
// What the session folder keeps of the torrent's pieces, given to `params`: the pieces present and
// the blocks of pieces begun, after the left-out files on disk but not whole are deleted (the
// records are written again without their pieces).
void give_kept_pieces(lt::add_torrent_params& params, const std::filesystem::path& session_dir, const std::string& key);
// The kept piece record, when it fits the torrent, spares a full check of the files.
void set_have_pieces(lt::add_torrent_params& params, const std::optional<std::vector<bool>>& pieces);
// The blocks of pieces begun that a kept record names: for a piece not present whose block count
// fits, and whose chosen files are all on disk (a file gone would have its blocks read back).
void set_partial_pieces(lt::add_torrent_params& params, const std::optional<PartialPieces>& partial);
// The files `params` leaves out that are on disk but not whole by `pieces` are deleted, and the
// pieces they hold bytes of taken out of it and of `partial` (see unfinished_left_out.h): for an
// add, before `set_have_pieces`.
void drop_unfinished_left_out(const lt::add_torrent_params& params, std::optional<std::vector<bool>>& pieces,
                              std::optional<PartialPieces>& partial);

}  // namespace torrent::internal
