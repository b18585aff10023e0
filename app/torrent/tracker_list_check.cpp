/*
 * Turns text with one tracker address a line into a list in the order entered, without blanks or
 * repeats. The first line that is no tracker address, or is not usable, ends the reading with a
 * translated error naming it, so no partial list comes back.
 */
#include "app/torrent/tracker_list_check.h"

#include <algorithm>

#include "texts/ui_language.h"
#include "core/ascii.h"
#include "core/url.h"
#include "core/white_space.h"
#include "i18n/placeholders.h"
#include "torrent/trackers.h"

namespace torrents {
namespace {

std::string naming(std::string_view message, std::string_view line) {
  const std::string isolated = intl::isolate_ltr(line);
  return intl::fill_placeholders(i18n::tr(message), {{"line", isolated}});
}

// An absolute http, https or udp address with a host. The address parser knows no udp: its
// authority is read as an http one's.
bool is_tracker_address(std::string_view line) {
  const std::string lower = ascii::lower(line);
  const bool udp = lower.starts_with("udp://");
  // Lower case serves only the scheme test; the rest keeps its spelling.
  const std::string text = udp ? "http://" + std::string(line.substr(6)) : std::string(line);
  const auto parsed = url::Url::parse(text);
  if (!parsed || parsed->host().empty()) return false;
  return udp || parsed->scheme() == "http" || parsed->scheme() == "https";
}

}  // namespace

std::expected<std::vector<std::string>, std::string> check_tracker_list(std::string_view text) {
  std::vector<std::string> list;
  std::size_t start = 0;
  // `<=` lets empty text through as one blank line. The last line sets `start` to size + 1, which
  // ends the loop.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = white_space::trim(line);
    if (line.empty()) continue;
    if (!is_tracker_address(line)) return std::unexpected(naming("Not a tracker address: {line}", line));
    if (!trackers::is_usable_tracker(line, false))
      return std::unexpected(naming("A tracker on this computer or the local network is never contacted: {line}", line));
    // Compared as exact text: spellings differing in case both stay.
    if (std::ranges::find(list, line) == list.end()) list.emplace_back(line);
  }
  if (list.empty()) return std::unexpected(std::string(i18n::tr("Enter a tracker's address, one a line")));
  return list;
}

}  // namespace torrents
