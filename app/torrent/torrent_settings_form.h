#pragma once
// The torrent settings window's form: the sixteen torrent settings as check boxes and number
// texts, the characters each number box keeps, and the values read back on OK (texts that do not
// read fall back: port 0, upload 1 KB/s, ratio 2.00, one minute). Pure.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "settings/settings.h"

namespace torrents {

// The settings the window hands back as it got them (only the port is read from its box).
struct TorrentNetworkSettings {
  std::string blocklist;
  std::uint16_t port = 0;
  bool incoming = true;
  bool upnp = true;
  bool dht = true;
  bool lsd = true;
  bool proxy = false;
  bool stop_idle = true;
  bool operator==(const TorrentNetworkSettings&) const = default;
};

struct TorrentSettingsForm {
  TorrentNetworkSettings network{};
  std::string port_text;
  std::string upload_text;
  std::string ratio_text;
  std::string minutes_text;
  bool keep_sharing = false;
  bool associations = false;
  bool proxy_available = false;  // the proxy settings name a SOCKS5 proxy
  bool upload_on = false;
  bool ratio_on = false;
  bool minutes_on = false;
};

struct TorrentSettingsValues {
  TorrentNetworkSettings network{};
  bool upload_on = false;
  std::uint64_t upload_kb = 1;
  std::uint32_t ratio = 200;  // hundredths
  std::uint32_t minutes = 1;
  bool ratio_on = false;
  bool minutes_on = false;
  bool keep_sharing = false;
  bool associations = false;
  bool operator==(const TorrentSettingsValues&) const = default;
};

[[nodiscard]] TorrentSettingsForm torrent_settings_form(const settings::Settings& s);

// The four number boxes and what each keeps of a typed or pasted text.
enum class NumberBox : std::uint8_t { ratio, minutes, port, upload };
// The characters the box takes, in their order, cut to its length (6, 6, 5 and 7): digits (of any
// system, kept as ASCII ones), and in the ratio box a decimal comma or point.
[[nodiscard]] std::string filter_number_text(NumberBox box, std::string_view text);

[[nodiscard]] TorrentSettingsValues read_torrent_settings(const TorrentSettingsForm& form);

}  // namespace torrents
