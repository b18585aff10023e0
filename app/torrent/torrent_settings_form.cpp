/*
 * Converts the torrent settings to the texts and switches of a form, and back to values. The texts
 * are built so that they read back to the same numbers, with zero limits raised to 1 on the way.
 * Typed text is filtered by character and length only, so a box can still hold something that is
 * no valid number; reading the form settles that with a fallback and reports no error.
 */
#include "app/torrent/torrent_settings_form.h"

#include <algorithm>
#include <charconv>
#include <fmt/format.h>

#include "app/torrent/session_settings.h"
#include "app/torrent/share_ratio.h"
#include "texts/language_digits.h"

namespace torrents {
namespace {

// A decimal number of digits only that fits T; none for anything else.
template <class T>
std::optional<T> read_digits(std::string_view text) {
  // The digit check comes first because from_chars alone would accept "12a" as 12 and stop there.
  // An empty text needs its own test, as all_of is true for it.
  if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  T value{};
  const auto [at, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number too big for T ends here: "70000" read as a 16-bit port gives none, not a wrapped
  // value.
  if (error != std::errc() || at != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

TorrentSettingsForm torrent_settings_form(const settings::Settings& s) {
  TorrentSettingsForm f;
  f.network = {.blocklist = s.torrent_blocklist,
               .port = s.torrent_port,
               .incoming = s.torrent_incoming,
               .upnp = s.torrent_upnp,
               .dht = s.torrent_dht,
               .lsd = s.torrent_lsd,
               .proxy = s.torrent_proxy,
               .stop_idle = s.torrent_stop_idle};
  // Port 0 is shown as an empty box, which reads back as 0.
  f.port_text = s.torrent_port == 0 ? std::string() : std::to_string(s.torrent_port);
  f.upload_text = std::to_string(std::max<std::uint64_t>(s.torrent_upload_kb, 1));
  const std::uint32_t ratio = std::max<std::uint32_t>(s.torrent_stop_ratio, 1);
  // Hundredths become two padded decimals: 205 gives "2.05", and 5 gives "0.05".
  f.ratio_text = fmt::format("{}.{:02}", ratio / 100, ratio % 100);
  f.minutes_text = std::to_string(std::max<std::uint32_t>(s.torrent_stop_minutes, 1));
  f.keep_sharing = s.torrent_keep_sharing;
  f.associations = s.torrent_associations;
  f.proxy_available = torrent_proxy_address(s).has_value();
  f.upload_on = s.torrent_upload_on;
  f.ratio_on = s.torrent_stop_ratio_on;
  f.minutes_on = s.torrent_stop_minutes_on;
  return f;
}

std::string filter_number_text(NumberBox box, std::string_view text) {
  const bool ratio = box == NumberBox::ratio;
  const std::size_t limit = box == NumberBox::port ? 5 : box == NumberBox::upload ? 7 : 6;
  // Digits typed in any system are the same digits (an Arabic keyboard types "١٥"), and the Arabic
  // decimal separator a decimal point.
  std::string typed = i18n::ascii_digits(text);
  if (ratio) {
    constexpr std::string_view kArabicDecimal = "\u066B";
    // This must run before the filter below, which would drop the separator's bytes and turn one
    // and a half into 15. The search goes on from the last replacement, so each separator is
    // found.
    for (std::size_t at = typed.find(kArabicDecimal); at != std::string::npos; at = typed.find(kArabicDecimal, at))
      typed.replace(at, kArabicDecimal.size(), ".");
  }
  std::string out;
  for (const char c : typed) {
    if ((c >= '0' && c <= '9') || (ratio && (c == ',' || c == '.'))) out.push_back(c);
  }
  // Only ASCII is left by now, so a cut at a byte count can't split a character: "1234567" in the
  // port box becomes "12345".
  if (out.size() > limit) out.resize(limit);
  return out;
}

TorrentSettingsValues read_torrent_settings(const TorrentSettingsForm& form) {
  TorrentSettingsValues v;
  v.network = form.network;
  // The port copied with the network block is overwritten: the box alone decides it.
  v.network.port = read_digits<std::uint16_t>(form.port_text).value_or(0);
  v.upload_on = form.upload_on;
  // The fallback covers text that does not read, the outer maximum a typed "0"; both end as 1.
  v.upload_kb = std::max<std::uint64_t>(read_digits<std::uint64_t>(form.upload_text).value_or(1), 1);
  v.ratio = parse_share_ratio(form.ratio_text).value_or(200);
  v.minutes = std::max<std::uint32_t>(read_digits<std::uint32_t>(form.minutes_text).value_or(1), 1);
  v.ratio_on = form.ratio_on;
  v.minutes_on = form.minutes_on;
  v.keep_sharing = form.keep_sharing;
  v.associations = form.associations;
  return v;
}

}  // namespace torrents
