#pragma once
// What the video window's error line says when a look-up fails: yt-dlp's text turned into advice
// where it names a known cause (cookies a browser would not give, DRM, a page without a video, a
// site that wants a sign-in), else the text as it came. Pure apart from the translation lookup.

#include <optional>
#include <string>
#include <string_view>

namespace videodlg {

// Where the look-up's cookies came from: the page's own (handed over by the browser), a browser
// the settings name, or nowhere.
struct CookieOrigin {
  bool page = false;
  std::optional<std::string> browser{};  // a browser key ("firefox", "chrome"...) when not the page
};

[[nodiscard]] std::string lookup_failure_message(std::string_view error, const CookieOrigin& origin);
// The display name of a browser key; "?" for a key it does not know.
[[nodiscard]] std::string_view browser_name(std::string_view key);

}  // namespace videodlg
