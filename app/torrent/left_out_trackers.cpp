/*
 * Turns the refusal of a tracker into a short stored reason, and that reason later into a sentence
 * in the UI language. The reason words link the two steps and are kept in lists, so a word changed
 * where it is written must also be known where it is read.
 */
#include "app/torrent/left_out_trackers.h"

#include <charconv>
#include <cstdint>

#include "i18n/placeholders.h"
#include "texts/number_texts.h"
#include "texts/ui_language.h"

namespace torrents {

std::vector<store::LeftOutTracker> stored_left_out(const std::vector<trackers::LeftOutTracker>& left_out) {
  std::vector<store::LeftOutTracker> out;
  for (const trackers::LeftOutTracker& t : left_out) {
    switch (t.why) {
      case trackers::TrackerRefusal::LocalHost: out.push_back({t.address, "local"}); break;
      case trackers::TrackerRefusal::NotHttpOrUdp: out.push_back({t.address, "scheme"}); break;
      case trackers::TrackerRefusal::UdpThroughProxy: out.push_back({t.address, "udp-proxy"}); break;
    }
  }
  return out;
}

std::string left_out_text(const store::LeftOutTracker& tracker) {
  // Kept in lists from the time a torrent's trackers past its first 50 were left out.
  if (tracker.why == "too-many") {
    constexpr std::uint64_t kFormerLimit = 50;
    // Stays 0 when the address does not start with a number; the line is shown all the same.
    std::uint64_t count = 0;
    std::from_chars(tracker.address.data(), tracker.address.data() + tracker.address.size(), count);
    return intl::fill_placeholders(i18n::tr("Trackers left out beyond the first {max}: {n}"),
                                   {{"max", i18n::format_integer(kFormerLimit)}, {"n", i18n::format_integer(count)}});
  }
  // This sentence serves "local" and also any reason not matched below.
  std::string_view english =
      "Left out the tracker {tracker}: it is on this computer or the local network, which torrents never contact";
  if (tracker.why == "scheme") english = "Left out the tracker {tracker}: it is no http, https or udp address";
  if (tracker.why == "udp-proxy") {
    english = "Left out the tracker {tracker}: udp trackers are not used while torrents go through a proxy";
  }
  // Translated before it is filled: with the address already in it, the text would differ for each
  // tracker and could not be looked up.
  return intl::fill_placeholders(i18n::tr(english), {{"tracker", intl::isolate_ltr(tracker.address)}});
}

std::vector<std::string> tracker_lines(const std::vector<std::string>& in_use,
                                       const std::vector<store::LeftOutTracker>& left_out) {
  std::vector<std::string> lines = in_use;
  // Depends on the trackers in use alone, so it can stand above lines for trackers left out.
  if (lines.empty()) lines.emplace_back(i18n::tr("None: peers come from the DHT and other peers"));
  for (const store::LeftOutTracker& t : left_out) lines.push_back(left_out_text(t));
  return lines;
}

}  // namespace torrents
