#pragma once
// The trackers of a torrent that are never contacted (on this computer or the local network, no
// http, https or udp address, udp through a proxy): their stored form and the sentence the
// download's log and its Trackers tab say about each. Any thread.

#include <string>
#include <vector>

#include "store/list_records.h"
#include "torrent/trackers.h"

namespace torrents {

[[nodiscard]] std::vector<store::LeftOutTracker> stored_left_out(const std::vector<trackers::LeftOutTracker>& left_out);

// "Left out the tracker udp://192.168.1.5:6969/announce: it is on this computer or the local
// network, which torrents never contact", in the UI language; for an entry of an older list that
// stands for the trackers then left out past the first 50 (why "too-many", their number as the
// address) "Trackers left out beyond the first 50: 1,950".
[[nodiscard]] std::string left_out_text(const store::LeftOutTracker& tracker);

// The lines of the Trackers tab: the trackers in use, or "None: ..." when there is none, then a
// line for each tracker left out.
[[nodiscard]] std::vector<std::string> tracker_lines(const std::vector<std::string>& in_use,
                                                     const std::vector<store::LeftOutTracker>& left_out);

}  // namespace torrents
