/*
 * Sorts tracker and web seed addresses into usable and refused, and rewrites .torrent bytes and
 * magnet links to match. The verdicts rest on host_refusal, which reads the scheme, then judges
 * the host as an IPv4 literal, an IPv6 literal or a name. The .torrent functions split the
 * top-level dictionary into raw entries, change the tracker entries and copy the others as they
 * are. The magnet functions walk the parts between "&" and compare decoded values, while the
 * filter writes the kept parts in their original encoding.
 */
#include "torrent/trackers.h"

#include "core/ascii.h"
#include "core/url.h"
#include "core/utf8.h"
#include "torrent/bencode_entries.h"
#include "core/white_space.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>

namespace trackers {
namespace {

// Takes four bytes in network order, as inet_pton writes them, and joins them with the first byte
// highest, so that the block bases below can be compared as plain numbers.
bool is_public_v4(const std::uint8_t* a) {
  const std::uint32_t v = (std::uint32_t{a[0]} << 24) | (std::uint32_t{a[1]} << 16) | (std::uint32_t{a[2]} << 8) | a[3];
  struct Block {
    std::uint32_t base;
    int bits;
  };
  static constexpr Block kBlocked[] = {
      {0x00000000, 32}, {0xFFFFFFFF, 32}, {0x0A000000, 8},  {0x64400000, 10}, {0x7F000000, 8},
      {0xA9FE0000, 16}, {0xAC100000, 12}, {0xC0A80000, 16}, {0xE0000000, 4},
  };
  for (const auto& block : kBlocked) {
    const std::uint32_t mask = block.bits == 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> block.bits);
    if ((v & mask) == block.base) return false;
  }
  return true;
}

bool is_public_v6(const std::array<std::uint8_t, 16>& a) {
  const bool zero_prefix = std::all_of(a.begin(), a.begin() + 15, [](std::uint8_t b) { return b == 0; });
  if (zero_prefix && (a[15] == 0 || a[15] == 1)) return false;  // :: and ::1
  if ((a[0] & 0xFE) == 0xFC) return false;                        // fc00::/7
  if (a[0] == 0xFE && (a[1] & 0xC0) == 0x80) return false;        // fe80::/10
  if (a[0] == 0xFF) return false;                                 // ff00::/8
  const bool mapped = std::all_of(a.begin(), a.begin() + 10, [](std::uint8_t b) { return b == 0; }) && a[10] == 0xFF &&
                      a[11] == 0xFF;
  if (mapped) return is_public_v4(a.data() + 12);
  return true;
}

// Trailing dots go first, since "localhost." names the same host as "localhost". The tails begin
// with a dot, so "printer.local" matches and "mylocal" does not.
bool is_local_domain(std::string_view host) {
  while (!host.empty() && host.back() == '.') host.remove_suffix(1);
  const std::string name = ascii::lower(host);
  const auto ends_with = [&](std::string_view tail) { return name.size() >= tail.size() && name.ends_with(tail); };
  return name == "localhost" || ends_with(".localhost") || ends_with(".local");
}

// The host rule shared by trackers and web seeds, on an address already trimmed. udp addresses are
// read as http ones would be, so that their hosts are judged alike.
std::optional<TrackerRefusal> host_refusal(std::string_view text, bool udp_allowed) {
  std::string address(text);
  const auto colon = address.find(':');
  if (colon == std::string::npos) return TrackerRefusal::NotHttpOrUdp;
  const std::string scheme = ascii::lower(std::string_view(address).substr(0, colon));
  if (scheme == "udp") {
    if (address.compare(colon + 1, 2, "//") != 0) return TrackerRefusal::NotHttpOrUdp;
    // This comes before the host is looked at, so a udp address of a local host reports
    // UdpThroughProxy, not LocalHost, while a proxy is in use.
    if (!udp_allowed) return TrackerRefusal::UdpThroughProxy;
    address.replace(0, colon, "http");
  } else if (scheme != "http" && scheme != "https") {
    return TrackerRefusal::NotHttpOrUdp;
  }
  const auto parsed = url::Url::parse(address);
  if (!parsed) return TrackerRefusal::NotHttpOrUdp;
  // inet_pton takes an IPv6 literal without brackets, so they have to be gone before the tests
  // below.
  const std::string host(parsed->host_unbracketed());
  if (host.empty()) return TrackerRefusal::NotHttpOrUdp;
  std::array<std::uint8_t, 16> bytes{};
  bool is_public = true;
  if (inet_pton(AF_INET, host.c_str(), bytes.data()) == 1) {
    is_public = is_public_v4(bytes.data());
  } else if (inet_pton(AF_INET6, host.c_str(), bytes.data()) == 1) {
    is_public = is_public_v6(bytes);
  } else {
    is_public = !is_local_domain(host);
  }
  if (!is_public) return TrackerRefusal::LocalHost;
  return std::nullopt;
}

bool has_public_host(std::string_view text, bool udp_allowed) { return !host_refusal(text, udp_allowed); }

// The form in which trackers of .torrent files are compared and listed: invalid UTF-8 replaced
// first, then trimmed.
std::string text_of(std::string_view tracker) { return std::string(white_space::trim(utf8::lossy(tracker))); }

}  // namespace

bool is_public_address(std::string_view address) {
  // inet_pton needs a terminating null, which a string_view does not promise.
  const std::string text(address);
  std::array<std::uint8_t, 16> bytes{};
  if (inet_pton(AF_INET, text.c_str(), bytes.data()) == 1) return is_public_v4(bytes.data());
  if (inet_pton(AF_INET6, text.c_str(), bytes.data()) == 1) return is_public_v6(bytes);
  return false;
}

std::optional<TrackerRefusal> tracker_refusal(std::string_view tracker, bool proxy_in_use) {
  return host_refusal(white_space::trim(tracker), !proxy_in_use);
}

bool is_usable_tracker(std::string_view tracker, bool proxy_in_use) { return !tracker_refusal(tracker, proxy_in_use); }

std::vector<LeftOutTracker> left_out_trackers(const std::vector<std::string>& trackers, bool proxy_in_use) {
  std::vector<LeftOutTracker> out;
  for (const std::string& tracker : trackers) {
    if (const auto why = tracker_refusal(tracker, proxy_in_use)) out.push_back({tracker, *why});
  }
  return out;
}

// Takes no proxy flag, unlike the tracker test, because udp is refused here with or without a
// proxy.
bool is_usable_web_seed(std::string_view address) {
  const auto trimmed = white_space::trim(address);
  const auto colon = trimmed.find(':');
  if (colon == std::string_view::npos || ascii::iequals(trimmed.substr(0, colon), "udp")) return false;
  return has_public_host(trimmed, false);
}

std::string decode_form_value(std::string_view value) {
  std::string plus(value);
  // Pluses are replaced before the percent escapes are decoded, so that an escaped plus survives:
  // "a+b%2Bc" gives "a b+c". The other order would turn both into spaces.
  std::replace(plus.begin(), plus.end(), '+', ' ');
  return utf8::lossy(url::percent_decode(plus));
}

std::optional<std::string> filter_torrent_trackers(std::string_view bytes, bool proxy_in_use) {
  const auto entries = top_level_entries(bytes);
  if (!entries) return std::nullopt;
  std::string out = "d";
  for (const auto& entry : *entries) {
    if (entry.key == "announce") {
      const auto string = read_byte_string(entry.raw_value, 0);
      // The string must fill the whole raw value; an "announce" that is no byte string, or has
      // bytes left over, fails the whole filter rather than being skipped.
      if (!string || string->second != entry.raw_value.size()) return std::nullopt;
      if (!is_usable_tracker(utf8::lossy(string->first), proxy_in_use)) continue;
      write_byte_string(out, entry.key);
      out += entry.raw_value;
    } else if (entry.key == "announce-list") {
      auto tiers = read_tiers(entry.raw_value);
      if (!tiers) return std::nullopt;
      std::vector<Tier> kept;
      // Shared by all tiers, so a tracker stays only where it first appears. With C unusable, the
      // tiers [A, B], [B], [C] become the single tier [A, B], as the emptied ones are dropped.
      std::set<std::string, std::less<>> taken;
      for (auto& tier : *tiers) {
        std::erase_if(tier, [&](std::string_view tracker) {
          if (!is_usable_tracker(utf8::lossy(tracker), proxy_in_use)) return true;
          return !taken.insert(text_of(tracker)).second;
        });
        if (!tier.empty()) kept.push_back(std::move(tier));
      }
      // With no tier left the key is omitted altogether instead of being written with an empty
      // list.
      if (kept.empty()) continue;
      write_byte_string(out, entry.key);
      write_tiers(out, kept);
    } else {
      // The raw bytes are copied without decoding, the "info" value among them, so the info hash
      // does not change.
      write_byte_string(out, entry.key);
      out += entry.raw_value;
    }
  }
  out += 'e';
  return out;
}

bool is_usable_magnet_part(std::string_view part, bool proxy_in_use) {
  const auto equals = part.find('=');
  if (equals == std::string_view::npos) return true;
  const auto key = part.substr(0, equals);
  if (key.size() != 2) return true;
  const std::string value = decode_form_value(part.substr(equals + 1));
  if (ascii::iequals(key, "tr")) return is_usable_tracker(value, proxy_in_use);
  if (ascii::iequals(key, "ws")) return is_usable_web_seed(value);
  return true;
}

std::string filter_magnet_trackers(std::string_view magnet, bool proxy_in_use) {
  const auto question = magnet.find('?');
  if (question == std::string_view::npos) return std::string(magnet);
  std::string out(magnet.substr(0, question + 1));
  bool first = true;
  std::string_view rest = magnet.substr(question + 1);
  // The trackers and the web seeds kept so far, each as its decoded text.
  std::set<std::string, std::less<>> trackers, seeds;
  const auto first_of_its_kind = [&](std::string_view part) {
    const auto equals = part.find('=');
    // Without "=" the position is npos, so it is clamped to the part's length and the whole part
    // serves as key; such a part is then kept.
    const auto key = part.substr(0, std::min(equals, part.size()));
    auto* kept = ascii::iequals(key, "tr") ? &trackers : ascii::iequals(key, "ws") ? &seeds : nullptr;
    if (kept == nullptr || equals == std::string_view::npos) return true;
    std::string value(white_space::trim(decode_form_value(part.substr(equals + 1))));
    // The engine connects to every web seed at once, as it does to peers; trackers it asks in turn.
    if (kept == &seeds && kept->size() >= kMaxWebSeeds && !kept->contains(value)) return false;
    return kept->insert(std::move(value)).second;
  };
  for (;;) {
    const auto amp = rest.find('&');
    const auto part = rest.substr(0, amp);
    // Usability is tested first, so that a refused web seed neither enters the set nor uses up one
    // of the kMaxWebSeeds places.
    if (is_usable_magnet_part(part, proxy_in_use) && first_of_its_kind(part)) {
      if (!first) out += '&';
      out += part;
      first = false;
    }
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  return out;
}

bool keep_usable_saved_trackers(std::vector<std::string>& saved, bool proxy_in_use) {
  const auto before = saved.size();
  std::erase_if(saved, [&](const std::string& tracker) { return !is_usable_tracker(tracker, proxy_in_use); });
  return saved.size() != before;
}

std::vector<std::string> torrent_trackers(std::string_view bytes) {
  std::vector<std::string> out;
  const auto entries = top_level_entries(bytes);
  if (!entries) return out;
  std::vector<std::string_view> raw;
  for (const auto& entry : *entries) {
    if (entry.key != "announce-list") continue;
    const auto tiers = read_tiers(entry.raw_value);
    if (!tiers || tiers->empty()) continue;
    for (const auto& tier : *tiers) raw.insert(raw.end(), tier.begin(), tier.end());
    break;
  }
  // Reached with nothing gathered when the list is absent, unreadable, without tiers or made of
  // empty tiers; "announce" counts only then.
  if (raw.empty()) {
    for (const auto& entry : *entries) {
      if (entry.key != "announce") continue;
      const auto string = read_byte_string(entry.raw_value, 0);
      if (string && string->second == entry.raw_value.size()) raw.push_back(string->first);
      break;
    }
  }
  for (const auto tracker : raw) {
    std::string text = text_of(tracker);
    // A linear search instead of a set keeps the trackers in the order the torrent names them.
    if (!text.empty() && std::find(out.begin(), out.end(), text) == out.end()) out.push_back(std::move(text));
  }
  return out;
}

std::vector<std::string> magnet_values(std::string_view magnet, std::string_view name) {
  std::vector<std::string> out;
  const auto question = magnet.find('?');
  if (question == std::string_view::npos) return out;
  std::string_view rest = magnet.substr(question + 1);
  rest = rest.substr(0, rest.find('#'));
  while (!rest.empty()) {
    const auto amp = rest.find('&');
    const auto part = rest.substr(0, amp);
    const auto equals = part.find('=');
    // The key is decoded before the comparison too, so "t%72=" counts as "tr=".
    if (ascii::iequals(decode_form_value(part.substr(0, equals)), name)) {
      out.push_back(equals == std::string_view::npos ? std::string() : decode_form_value(part.substr(equals + 1)));
    }
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  return out;
}

std::vector<std::string> magnet_trackers(std::string_view magnet) {
  std::vector<std::string> out;
  for (const auto& value : magnet_values(magnet, "tr")) {
    std::string text(white_space::trim(value));
    if (!text.empty() && std::find(out.begin(), out.end(), text) == out.end()) out.push_back(std::move(text));
  }
  return out;
}

std::optional<std::string> add_trackers(std::string_view bytes, const std::vector<std::string>& given) {
  auto entries = top_level_entries(bytes);
  if (!entries) return std::nullopt;
  // When the torrent has a list, this holds the list's trackers alone, so a given tracker named
  // only by "announce" still counts as new.
  const auto existing = torrent_trackers(bytes);
  std::vector<std::string> fresh;
  for (const auto& text : given) {
    std::string tracker(white_space::trim(text));
    if (tracker.empty() || std::find(existing.begin(), existing.end(), tracker) != existing.end() ||
        std::find(fresh.begin(), fresh.end(), tracker) != fresh.end()) {
      continue;
    }
    fresh.push_back(std::move(tracker));
  }
  // Returns before anything is rebuilt, so the bytes stay identical, key order included.
  if (fresh.empty()) return std::string(bytes);

  std::vector<Tier> tiers;
  bool had_list = false;
  for (const auto& entry : *entries) {
    if (entry.key != "announce-list") continue;
    auto read = read_tiers(entry.raw_value);
    if (!read) return std::nullopt;
    if (!read->empty()) {
      tiers = std::move(*read);
      had_list = true;
    }
    break;
  }
  if (!had_list) {
    // Clients that read "announce-list" ignore "announce", so the old tracker must move into the
    // new list or it would be lost. With "announce" A and B given, the tiers are [A], [B].
    for (const auto& tracker : existing) tiers.push_back({tracker});
  }
  for (const auto& tracker : fresh) tiers.push_back({tracker});

  std::string list;
  write_tiers(list, tiers);
  std::string announce;
  std::vector<TopLevelEntry> out_entries;
  bool has_announce = false;
  for (auto& entry : *entries) {
    // The key has to be read before the entry is moved from on the next line.
    has_announce = has_announce || entry.key == "announce";
    if (entry.key != "announce-list") out_entries.push_back(std::move(entry));
  }
  out_entries.push_back({"announce-list", list});
  // A torrent without "announce" gets the first new tracker there; an existing one is left alone.
  if (!has_announce) {
    write_byte_string(announce, fresh.front());
    out_entries.push_back({"announce", announce});
  }
  // Bencoded dictionaries need their keys in byte order, and the new entries were added at the
  // end. Sorting puts "announce" before "announce-list" and both before "info".
  std::stable_sort(out_entries.begin(), out_entries.end(),
                   [](const TopLevelEntry& a, const TopLevelEntry& b) { return a.key < b.key; });
  std::string out = "d";
  for (const auto& entry : out_entries) {
    write_byte_string(out, entry.key);
    out += entry.raw_value;
  }
  out += 'e';
  return out;
}

}  // namespace trackers
