/*
 * Walks the text line by line and adds one blocked range to the filter for each line that reads.
 * Both ends go through the block list's own parser and back to text before libtorrent takes them.
 */
#include "torrent/internal/ip_filter_file.h"

#include "torrent/block_list.h"

namespace torrent::internal {

lt::ip_filter ip_filter_of(std::string_view text) {
  lt::ip_filter filter;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.starts_with("vorq:")) continue;
    line.remove_prefix(5);
    const auto dash = line.find('-');
    if (dash == std::string_view::npos) continue;
    const auto start = parse_block_address(line.substr(0, dash));
    const auto last = parse_block_address(line.substr(dash + 1));
    // A range must start and end in the same address family.
    if (!start || !last || start->v6 != last->v6) continue;
    lt::error_code ec;
    const auto from = lt::make_address(block_address_text(*start), ec);
    const auto to = lt::make_address(block_address_text(*last), ec);
    if (!ec) filter.add_rule(from, to, lt::ip_filter::blocked);
  }
  return filter;
}

}  // namespace torrent::internal
