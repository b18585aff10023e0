#pragma once
// What the engine is given to add a torrent: a new add and the reload of a kept torrent alike.

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/torrent_info.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace torrent::internal {

// Files go straight into `folder` (which carries the torrent's name); `files` names the ticked ones
// (all when none); web seeds keep the tracker host rule.
[[nodiscard]] lt::add_torrent_params add_params(std::shared_ptr<lt::torrent_info> info, const std::filesystem::path& folder,
                                                const std::optional<std::vector<std::uint64_t>>& files, bool paused);
// The kept piece record, when it fits the torrent, spares a full check of the files.
void set_have_pieces(lt::add_torrent_params& params, const std::optional<std::vector<bool>>& pieces);
// The files `params` leaves out that are on disk but not whole by `pieces` are deleted, and the
// pieces they hold bytes of taken out of it (see unfinished_left_out.h): for an add, before
// `set_have_pieces`.
void drop_unfinished_left_out(const lt::add_torrent_params& params, std::optional<std::vector<bool>>& pieces);

}  // namespace torrent::internal
