/*
 * Supplies the values a settings record starts from, and small helpers that keep its stored parts
 * in shape. The built-in browser names feed both a fresh list and the completion of an existing
 * one, so the two agree on names and on new entries being switched on. The default record takes
 * its own initial values first and then the system's regional ones.
 */
#include "settings/settings.h"

#include "ipc/capture_rules.h"

#include <algorithm>
#include <string_view>

#include "texts/regional.h"

namespace settings {

// The capture rules own the list; a literal, so its data() is NUL-terminated.
const char* const kBuiltinTypeList = capture::DEFAULT_TYPES.data();

// Operating-system update download hosts, a website-seal host and two further service hosts.
const char* const kBuiltinExcludedSites = capture::DEFAULT_EXCLUDED_SITES.data();

const char* const kDefaultUserAgent = "Mozilla/5.0 (Windows NT 6.1; Trident/7.0; rv:11.0) like Gecko";

const std::array<const char*, 12> kBuiltinBrowsers = {
    "Apple Safari",   "Brave Browser",         "Floorp",          "Google Chrome",
    "Internet Explorer", "LibreWolf",          "Microsoft Edge",  "Microsoft Edge Legacy",
    "Mozilla Firefox", "Opera",                "Waterfox",        "Zen Browser",
};

std::vector<BrowserEntry> builtin_browser_list() {
  std::vector<BrowserEntry> out;
  out.reserve(kBuiltinBrowsers.size());
  for (const char* name : kBuiltinBrowsers) out.push_back({name, true});
  return out;
}

Regional system_regional() { return regional::system_settings(); }

Settings default_settings() {
  Settings s;
  s.regional = system_regional();
  return s;
}

ExtractInto extract_into(std::uint8_t stored) {
  // Codes 0 to 2 are cast as they stand; 3 to 255 fall back, so a stored 7 becomes
  // folder_when_several.
  return stored <= 2 ? static_cast<ExtractInto>(stored) : ExtractInto::folder_when_several;
}

void add_to_history(std::vector<std::string>& history, std::string_view entry) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const auto first = entry.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return;
  entry = entry.substr(first, entry.find_last_not_of(kBlanks) - first + 1);
  // Erasing the equal entry before the insert moves a repeat to the front: adding "b" to {"a",
  // "b"} gives {"b", "a"}.
  std::erase(history, entry);
  history.insert(history.begin(), std::string(entry));
  // The newest entry stands first, so the cut drops the oldest.
  if (history.size() > 20) history.resize(20);
}

void complete_browser_list(Settings& s) {
  for (const char* name : kBuiltinBrowsers) {
    // A name already listed keeps its on or off state and its place; missing ones go to the end.
    const bool present = std::any_of(s.browsers.begin(), s.browsers.end(),
                                     [&](const BrowserEntry& e) { return e.name == name; });
    if (!present) s.browsers.push_back({name, true});
  }
}

}  // namespace settings
