#pragma once
// Which trackers (and web seeds) a torrent may contact, and the tracker lists of .torrent files and
// magnet links kept in that shape. A tracker is usable when it is an http, https or udp address of
// a host outside this computer and the local network; udp is not usable while the session goes
// through a proxy. Every function works only on its arguments: any thread may call them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trackers {

// Why a tracker is not contacted.
enum class TrackerRefusal : std::uint8_t {
  NotHttpOrUdp,     // no http, https or udp address
  LocalHost,        // on this computer or the local network
  UdpThroughProxy,  // udp while the session goes through a proxy
};

// The web seeds of a magnet link that are kept at most: the session connects to each at once, and
// a link may name thousands.
inline constexpr std::size_t kMaxWebSeeds = 50;

// None when the tracker is usable.
[[nodiscard]] std::optional<TrackerRefusal> tracker_refusal(std::string_view tracker, bool proxy_in_use);

// A tracker of a torrent that is never contacted, and why.
struct LeftOutTracker {
  std::string address;
  TrackerRefusal why = TrackerRefusal::LocalHost;
  bool operator==(const LeftOutTracker&) const = default;
};
// The trackers of the list that are not usable, in the list's order. Every usable one is kept,
// however many the torrent names: the one that answers may come last, and the session asks them in
// turn rather than all at once.
[[nodiscard]] std::vector<LeftOutTracker> left_out_trackers(const std::vector<std::string>& trackers, bool proxy_in_use);
[[nodiscard]] bool is_usable_tracker(std::string_view tracker, bool proxy_in_use);

// A web seed (url-list, httpseeds, magnet "ws") follows the same host rule over http and https.
[[nodiscard]] bool is_usable_web_seed(std::string_view address);

// `address` is an IPv4 or IPv6 literal (no brackets); false for loopback, private, link-local,
// shared, multicast and unspecified addresses, and for text that is no address.
[[nodiscard]] bool is_public_address(std::string_view address);

// The .torrent bytes with only usable trackers in "announce" and "announce-list" (there each once),
// everything else copied byte for byte; none when the bytes don't read as a top-level dictionary.
[[nodiscard]] std::optional<std::string> filter_torrent_trackers(std::string_view bytes, bool proxy_in_use);

// The magnet link without its "tr" parts that name unusable trackers (and "ws" parts naming
// unusable web seeds), without repeats of a kept one and without the web seeds past the first
// kMaxWebSeeds usable ones; the kept parts are not re-encoded.
[[nodiscard]] std::string filter_magnet_trackers(std::string_view magnet, bool proxy_in_use);
[[nodiscard]] bool is_usable_magnet_part(std::string_view part, bool proxy_in_use);

// Drops every element of a saved tracker array that is not a text naming a usable tracker.
// Returns whether anything was dropped.
bool keep_usable_saved_trackers(std::vector<std::string>& saved, bool proxy_in_use);

// The trackers of .torrent bytes: "announce-list" flattened when it has a tier, else "announce";
// trimmed, empty and repeated ones left out. Empty when the bytes don't read.
[[nodiscard]] std::vector<std::string> torrent_trackers(std::string_view bytes);

// The values of a magnet link's parts named `name` (ignoring ASCII case), form-decoded, in order;
// a part without "=" gives an empty value.
[[nodiscard]] std::vector<std::string> magnet_values(std::string_view magnet, std::string_view name);

// The "tr" values of a magnet link, decoded and trimmed, empty and repeated ones left out.
[[nodiscard]] std::vector<std::string> magnet_trackers(std::string_view magnet);

// The .torrent bytes with the user's trackers appended as tiers of their own (the info hash stays);
// none when the bytes don't read. The input comes back unchanged when nothing new is given.
[[nodiscard]] std::optional<std::string> add_trackers(std::string_view bytes, const std::vector<std::string>& given);

// A form-urlencoded value decoded: "+" as a space, percent escapes, invalid UTF-8 replaced.
[[nodiscard]] std::string decode_form_value(std::string_view value);

}  // namespace trackers
