#pragma once
// The browsers yt-dlp can read a user's cookies from (its --cookies-from-browser keys), in the
// order the Options window lists them, and those of them this user has a profile folder of.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace proc {

// Every key yt-dlp takes: firefox, chrome, edge, brave, opera, vivaldi, chromium, whale, safari.
[[nodiscard]] std::span<const std::string_view> known_cookie_browsers();

// The keys of the browsers with a profile folder under `home` (Firefox's ~/.mozilla/firefox) or
// `config_home` (the Chromium-built ones: google-chrome, microsoft-edge, BraveSoftware/Brave-Browser,
// opera, vivaldi, chromium, naver-whale), in the order of known_cookie_browsers(). Chromium is
// always there: a browser built on it that yt-dlp has no key for is read as Chromium with its
// profile's folder. Safari keeps no profile on this system.
[[nodiscard]] std::vector<std::string> cookie_browsers(const std::optional<std::filesystem::path>& home,
                                                       const std::optional<std::filesystem::path>& config_home);
// The same for this user ($HOME, $XDG_CONFIG_HOME).
[[nodiscard]] std::vector<std::string> cookie_browsers();

}  // namespace proc
