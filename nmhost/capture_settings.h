#pragma once
// The nine capture keys of the user's settings as the host reads them from the program's list
// store (rules_file.h reads the file when it changed). Whatever goes wrong gives the host's defaults.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace capture {

struct CaptureRules {
  bool advanced_integration = true;
  std::vector<std::pair<std::string, bool>> browsers;  // [display name, ticked]
  std::string auto_types;
  std::string excluded_sites;
  std::vector<std::string> excluded_addresses;
  bool video_panel = true;
  std::string video_panel_sites;
  bool capture_opened = true;
  std::uint64_t capture_min_kb = 0;
  bool operator==(const CaptureRules&) const = default;
};

// Every browser captured, the built-in type and site lists, no size minimum.
CaptureRules default_rules();
// `auto_types` replaced by the built-in list when it is one of the earlier built-in lists.
CaptureRules upgrade_rules(CaptureRules rules);
// The `settings` member of a list store's text (object or array form; a leading byte-order mark is
// skipped as the program skips it). The error is the reader's description. Pure.
std::expected<CaptureRules, std::string> read_rules(std::string_view store_text);

}  // namespace capture
