/*
 * Scales a list of pieces of any length to a fixed number of columns or cells. Both functions
 * split the list in proportion with integer arithmetic; one merges equal neighbours into runs, the
 * other tells partly filled cells apart.
 */
#include "windows/progress/piece_runs.h"

#include <algorithm>
#include <cstdint>

namespace progress {

std::vector<PieceRun> piece_runs(const std::vector<bool>& have, int columns) {
  const std::uint64_t n = have.size();
  std::vector<PieceRun> runs;
  for (int m = 0; m < columns; ++m) {
    bool had = false;
    if (n > 0) {
      // With 1000 pieces and 511 columns, column 1 covers pieces 1 and 2. With fewer pieces than
      // columns, from + 1 keeps the range from being empty, and neighbouring columns repeat a
      // piece.
      const std::uint64_t from = n * std::uint64_t(m) / std::uint64_t(columns);
      const std::uint64_t to = std::min(n, std::max(from + 1, n * std::uint64_t(m + 1) / std::uint64_t(columns)));
      had = std::all_of(have.begin() + std::ptrdiff_t(from), have.begin() + std::ptrdiff_t(to), [](bool b) { return b; });
    }
    if (!runs.empty() && runs.back().had == had) runs.back().last = m;
    else runs.push_back({m, m, had});
  }
  return runs;
}

std::vector<CellState> piece_cells(const std::vector<bool>& have, std::size_t most) {
  const std::uint64_t n = have.size();
  const std::uint64_t k = std::min<std::uint64_t>(n, most);
  std::vector<CellState> cells;
  // An empty list makes k zero, so the loop and its divisions are skipped.
  for (std::uint64_t i = 0; i < k; ++i) {
    const std::uint64_t from = n * i / k;
    const std::uint64_t to = std::min(n, std::max(from + 1, n * (i + 1) / k));
    const auto had = static_cast<std::uint64_t>(
        std::count(have.begin() + std::ptrdiff_t(from), have.begin() + std::ptrdiff_t(to), true));
    cells.push_back(had == to - from ? CellState::had : had > 0 ? CellState::partial : CellState::missing);
  }
  return cells;
}

}  // namespace progress
