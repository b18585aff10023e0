#pragma once
// Files left out of a torrent that are on disk but not whole. The engine keeps the bytes a left-out
// file shares with chosen files (its first and last pieces) in its hidden part file only when the
// file is not on disk as it is left out; for one already there it writes them into the file, which
// then stays in the folder with holes where its other pieces never came. Such a file is deleted
// and every piece it holds bytes of counts as missing, so that the pieces it shares with chosen
// files are fetched again, into the part file. A left-out file that is whole is the user's and
// stays.

#include <libtorrent/file_storage.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace torrent::internal {

// The left-out files (`chosen` false; pad files and empty files never count) that are regular files
// on disk at `path_of(file)` while a piece they hold bytes of is missing from `pieces`. With no
// piece record nothing is known to be missing: none.
[[nodiscard]] std::vector<lt::file_index_t> unfinished_left_out(
    const lt::file_storage& files, const std::function<std::filesystem::path(lt::file_index_t)>& path_of,
    const std::function<bool(lt::file_index_t)>& chosen, const std::optional<std::vector<bool>>& pieces);

// Deletes those files and takes every piece each deleted one holds bytes of out of `pieces`; the
// pieces so taken out, first and last of each file deleted.
std::vector<std::pair<std::size_t, std::size_t>> drop_unfinished_left_out(
    const lt::file_storage& files, const std::function<std::filesystem::path(lt::file_index_t)>& path_of,
    const std::function<bool(lt::file_index_t)>& chosen, std::optional<std::vector<bool>>& pieces);

}  // namespace torrent::internal
