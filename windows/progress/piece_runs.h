#pragma once
// The piece strip of the torrent tabs: 511 columns stand for the pieces, each covering at least
// one; a column is had when all its pieces are. Neighbouring columns of one state make a run,
// drawn together. Pure.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace progress {

struct PieceRun {
  int first = 0, last = 0;  // columns, inclusive
  bool had = false;
  bool operator==(const PieceRun&) const = default;
};

[[nodiscard]] std::vector<PieceRun> piece_runs(const std::vector<bool>& have, int columns = 511);

// The cells of the Pieces tab's map: at most `most` of them, each covering at least one piece,
// each had, partly had or missing.
enum class CellState : std::uint8_t { missing, partial, had };
[[nodiscard]] std::vector<CellState> piece_cells(const std::vector<bool>& have, std::size_t most = 923);

}  // namespace progress
