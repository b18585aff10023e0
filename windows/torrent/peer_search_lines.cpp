/*
 * Turns the counts of a running peer search into the texts shown for it. The main line follows the
 * furthest stage reached, the sources line joins its parts with a middle dot, and the hint appears
 * only after a wait without a connection. Nothing is kept between calls.
 */
#include "windows/torrent/peer_search_lines.h"

#include "texts/number_texts.h"
#include "texts/ui_language.h"
#include "i18n/placeholders.h"

namespace torrentdlg {
namespace {

// The plural text for n with {n} and, when given, {peers} filled.
std::string plural(std::uint64_t n, std::string_view one, std::string_view many, std::string_view peer_text = {}) {
  // The raw n picks the plural form, while the text shows it formatted for reading.
  const std::string text = i18n::catalogue().translate_plural(i18n::current_language(), n, one, many);
  const std::string number = i18n::format_integer(n);
  return intl::fill_placeholders(text, {{"n", number}, {"peers", peer_text}});
}

std::string peers(std::uint64_t n) { return plural(n, "{n} peer", "{n} peers"); }

}  // namespace

PeerSearchLines peer_search_lines(const torrent::ListingProgress& p, std::optional<std::uint64_t> seconds) {
  PeerSearchLines lines;
  // A connection outranks found peers: 1 connected and 5 found reads "Connected to 1 peer...".
  if (p.connected > 0) {
    lines.main = plural(p.connected, "Connected to {n} peer, getting the file list...",
                        "Connected to {n} peers, getting the file list...");
  } else if (p.found > 0) {
    lines.main = plural(p.found, "Found {n} peer, connecting...", "Found {n} peers, connecting...");
  } else {
    lines.main = i18n::tr("Looking for peers...");
  }
  // Two counts, each with its own plural: 2 trackers that gave 1 peer read "2 trackers: 1 peer".
  lines.sources = p.trackers > 0 ? plural(p.trackers, "{n} tracker: {peers}", "{n} trackers: {peers}",
                                          peers(p.from_trackers))
                                 : std::string(i18n::tr("No trackers"));
  lines.sources += "   \u00b7   ";
  lines.sources += p.dht ? plural(p.dht_nodes, "DHT, {n} node: {peers}", "DHT, {n} nodes: {peers}",
                                  peers(p.from_dht))
                         : std::string(i18n::tr("DHT off"));
  // Left out at zero, unlike the trackers and the DHT, which are named even when absent.
  if (p.from_local_network > 0) {
    lines.sources += "   \u00b7   ";
    const std::string local = peers(p.from_local_network);
    lines.sources += intl::fill_placeholders(i18n::tr("Local network: {peers}"), {{"peers", local}});
  }
  // An unknown time counts as 0 and gives no hint; 29 seconds gives none, 30 does.
  if (seconds.value_or(0) >= 30 && p.connected == 0) {
    if (p.found > 0) {
      lines.hint = i18n::tr("Peers were found, but none answered yet. A firewall or a VPN may be blocking the connections.");
    } else if (p.dht && p.dht_nodes == 0) {
      // Must come before the next branch, which also takes an active DHT and would hide this
      // reason.
      lines.hint = i18n::tr("The DHT reached no one. A firewall, a VPN or the network may be blocking UDP, which the DHT and most trackers use.");
    } else if (p.dht || p.trackers > 0) {
      lines.hint = i18n::tr("No peers yet. Few people may share this torrent, or a firewall, a VPN or the network may be blocking BitTorrent.");
    } else {
      lines.hint = i18n::tr("This magnet link names no trackers and the DHT is off, so no peer can be found.");
    }
  }
  return lines;
}

}  // namespace torrentdlg
