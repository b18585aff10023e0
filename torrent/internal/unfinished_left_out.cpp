/*
 * Finds files left out of a download that are on disk without all their pieces, and deletes them,
 * clearing their pieces in the caller's map. The listing only reads the map and the disk; the
 * dropping runs it first, then changes both. A file's piece range includes pieces shared with its
 * neighbours.
 */
#include "torrent/internal/unfinished_left_out.h"

#include <system_error>

namespace torrent::internal {
namespace {

// The pieces holding bytes of a file that is not empty: first and last.
std::pair<std::size_t, std::size_t> piece_span(const lt::file_storage& files, lt::file_index_t file) {
  const auto first = static_cast<int>(files.map_file(file, 0, 1).piece);
  // An empty file would give offset -1 here, so callers pass only files with bytes.
  const auto last = static_cast<int>(files.map_file(file, files.file_size(file) - 1, 1).piece);
  return {static_cast<std::size_t>(first), static_cast<std::size_t>(last)};
}

}  // namespace

std::vector<lt::file_index_t> unfinished_left_out(const lt::file_storage& files,
                                                  const std::function<std::filesystem::path(lt::file_index_t)>& path_of,
                                                  const std::function<bool(lt::file_index_t)>& chosen,
                                                  const std::optional<std::vector<bool>>& pieces) {
  std::vector<lt::file_index_t> out;
  // The loop below indexes the map by piece unchecked, which needs this size match.
  if (!pieces || static_cast<int>(pieces->size()) != files.num_pieces()) return out;
  for (const auto file : files.file_range()) {
    if (chosen(file) || files.pad_file_at(file) || files.file_size(file) == 0) continue;
    const auto [first, last] = piece_span(files, file);
    bool whole = true;
    // With pieces 3 to 5 and only 5 missing, the file counts as unfinished.
    for (auto piece = first; piece <= last && whole; ++piece) whole = (*pieces)[piece];
    if (whole) continue;
    std::error_code ec;
    // The link itself is examined, not its target, so symlinks, folders and missing files are
    // passed over.
    if (std::filesystem::symlink_status(path_of(file), ec).type() == std::filesystem::file_type::regular) {
      out.push_back(file);
    }
  }
  return out;
}

std::vector<std::pair<std::size_t, std::size_t>> drop_unfinished_left_out(
    const lt::file_storage& files, const std::function<std::filesystem::path(lt::file_index_t)>& path_of,
    const std::function<bool(lt::file_index_t)>& chosen, std::optional<std::vector<bool>>& pieces) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  // The list is complete before any piece is cleared, so clearing a shared piece can't make a
  // whole neighbour count as unfinished.
  for (const auto file : unfinished_left_out(files, path_of, chosen, pieces)) {
    std::error_code ec;
    // A file that can't be deleted keeps its pieces: the engine goes on writing into it as before.
    if (!std::filesystem::remove(path_of(file), ec) || ec) continue;
    const auto [first, last] = piece_span(files, file);
    for (auto piece = first; piece <= last; ++piece) (*pieces)[piece] = false;
    // Ranges of neighbouring files may overlap in a shared piece.
    out.emplace_back(first, last);
  }
  return out;
}

}  // namespace torrent::internal
