#include "app/list/sort_keys.h"

#include <algorithm>
#include <array>
#include <bit>
#include <numeric>
#include <utility>

namespace app {

namespace {

const std::optional<std::string>& column_stamp(const store::Item& item, ListColumn column) {
  return column == ListColumn::last_try ? item.last_try : item.added;
}

}  // namespace

std::uint64_t total_order_bits(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  constexpr std::uint64_t kSign = std::uint64_t{1} << 63;
  // Negative numbers count down as their magnitude grows, so all their bits are flipped; the
  // others go above them.
  return (bits & kSign) != 0 ? ~bits : bits | kSign;
}

// A least-significant-byte-first radix sort of the positions: each pass keeps the order of the
// one before among equal bytes, so the whole is stable. Byte places where every key holds the
// same byte are skipped (the high bytes of small numbers, the low ones of round sizes).
std::vector<std::uint32_t> stable_order(std::span<const std::uint64_t> keys) {
  const std::size_t n = keys.size();
  std::vector<std::uint32_t> order(n);
  std::iota(order.begin(), order.end(), std::uint32_t{0});
  if (n < 2) return order;
  std::array<std::array<std::uint32_t, 256>, 8> counts{};
  for (const std::uint64_t key : keys) {
    for (std::size_t place = 0; place < 8; ++place) ++counts[place][(key >> (8 * place)) & 0xFF];
  }
  std::vector<std::uint32_t> spare(n);
  for (std::size_t place = 0; place < 8; ++place) {
    auto& count = counts[place];
    const unsigned shift = 8 * static_cast<unsigned>(place);
    if (count[(keys[0] >> shift) & 0xFF] == n) continue;
    std::uint32_t start = 0;
    for (std::uint32_t& c : count) start += std::exchange(c, start);
    for (const std::uint32_t at : order) spare[count[(keys[at] >> shift) & 0xFF]++] = at;
    order.swap(spare);
  }
  return order;
}

const std::vector<std::uint32_t>& SortKeys::ranks(const App& app, ListColumn column,
                                                  std::optional<std::uint64_t> print) {
  Ranks& kept = column == ListColumn::file_name ? names_ : descriptions_;
  const std::size_t n = app.items.size();
  if (print && kept.print == print && kept.rank.size() == n) return kept.rank;

  kept.print = print;
  std::vector<std::string> folded(n);
  for (std::size_t i = 0; i < n; ++i) folded[i] = sort_key(app.items[i], column, false).second;
  std::vector<std::uint32_t> by_text(n);
  std::iota(by_text.begin(), by_text.end(), std::uint32_t{0});
  std::ranges::sort(by_text, [&](std::uint32_t a, std::uint32_t b) { return folded[a] < folded[b]; });
  // Equal texts share a rank, so that their rows keep list order.
  kept.rank.assign(n, 0);
  std::uint32_t rank = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0 && folded[by_text[i - 1]] != folded[by_text[i]]) ++rank;
    kept.rank[by_text[i]] = rank;
  }
  return kept.rank;
}

std::vector<std::uint64_t> SortKeys::keys(const App& app, std::span<const ListEntry* const> rows, ListColumn column,
                                          bool ascending, const IdMarks& queued,
                                          std::optional<std::uint64_t> texts_print) {
  std::vector<std::uint64_t> out;
  out.reserve(rows.size());
  const ListEntry* base = app.items.data();
  const auto at = [base](const ListEntry* row) { return static_cast<std::size_t>(row - base); };
  switch (column) {
    case ListColumn::file_name:
    case ListColumn::description: {
      // These keys are texts alone (their number is always 0).
      const std::vector<std::uint32_t>& rank = ranks(app, column, texts_print);
      for (const ListEntry* row : rows) out.push_back(rank[at(row)]);
      break;
    }
    case ListColumn::last_try:
    case ListColumn::added: {
      std::vector<Stamp>& kept = column == ListColumn::last_try ? last_tries_ : added_;
      kept.resize(app.items.size());
      for (const ListEntry* row : rows) {
        Stamp& stamp = kept[at(row)];
        const std::optional<std::string>& text = column_stamp(row->item, column);
        if (stamp.text != text) stamp = {text, sort_key(*row, column, false).first};
        out.push_back(total_order_bits(stamp.seconds));
      }
      break;
    }
    default:
      for (const ListEntry* row : rows) {
        const bool in_queue = column == ListColumn::q && queued.contains(row->item.id);
        out.push_back(total_order_bits(sort_key(*row, column, in_queue).first));
      }
      break;
  }
  if (!ascending) {
    for (std::uint64_t& key : out) key = ~key;
  }
  return out;
}

}  // namespace app
