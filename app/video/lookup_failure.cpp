/*
 * Maps yt-dlp's error text to advice by looking for known phrases in a lower-case copy. The tests
 * run from specific to general and the first hit returns: cookie errors of a browser named in the
 * settings, then DRM, an unsupported page, and a wanted sign-in. Text that matches nothing comes
 * back unchanged.
 */
#include "app/video/lookup_failure.h"

#include <utility>

#include "texts/ui_language.h"
#include "core/ascii.h"
#include "i18n/placeholders.h"
#include "tools/process/tool_process.h"

namespace videodlg {
namespace {

bool has(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The English text is translated while it still holds its placeholders, and the names go in
// afterwards; filling it first would give the lookup a different text for each browser.
std::string with_browser(std::string_view english, std::string_view browser, std::string_view error = {}) {
  return intl::fill_placeholders(i18n::tr(english), {{"browser", browser}, {"error", error}});
}

}  // namespace

// The match is exact and case-sensitive: "chrome" gives "Chrome", but "Chrome" gives "?". The
// views point at string literals, so the result stays valid after the call.
std::string_view browser_name(std::string_view key) {
  constexpr std::pair<std::string_view, std::string_view> kNames[] = {
      {"edge", "Edge"},       {"brave", "Brave"},     {"opera", "Opera"},     {"whale", "Whale"},      {"chrome", "Chrome"},
      {"safari", "Safari"},   {"firefox", "Firefox"}, {"vivaldi", "Vivaldi"}, {"chromium", "Chromium"}};
  for (const auto& [k, name] : kNames)
    if (k == key) return name;
  return "?";
}

std::string lookup_failure_message(std::string_view error, const CookieOrigin& origin) {
  // Used for matching only; messages that quote the error take the original, with its case kept.
  const std::string text = ascii::lower(error);
  // The page's own cookies win: with origin.page set, a browser key is ignored and the browser
  // advice below is skipped.
  const bool from_browser = !origin.page && origin.browser.has_value();
  const std::string_view browser = from_browser ? browser_name(*origin.browser) : std::string_view();
  // Each path in this block returns, so a cookie error never reaches the general tests, where a
  // word such as "login" in it could bring up the wrong advice.
  if (from_browser && proc::is_cookie_error(text)) {
    if (has(text, "could not copy chrome cookie database"))
      return with_browser("yt-dlp can't read {browser}'s cookies while {browser} is open. Close {browser} and look the page "
                          "up again, or choose Firefox in Options → Sites Logins.",
                          browser);
    if (has(text, "could not find"))
      return with_browser(
          "yt-dlp found no cookies of {browser} on this computer. Check the browser and its profile in Options → Sites "
          "Logins.",
          browser);
    // Tested ahead of the keyring phrases, so an error with both "decrypt" and "keyring" gets this
    // longer advice.
    if (has(text, "decrypt") || has(text, "unknown cookie version"))
      return with_browser("yt-dlp couldn't decrypt {browser}'s cookies: their key is kept in the desktop's keyring. Unlock "
                          "the keyring, close {browser} and look the page up again, or choose Firefox in Options → Sites "
                          "Logins.",
                          browser);
    if (has(text, "keyring") || has(text, "secretstorage") || has(text, "kwallet"))
      return with_browser("yt-dlp couldn't get the key to {browser}'s cookies from the system's keyring. Unlock the keyring "
                          "and look the page up again.",
                          browser);
    return with_browser("yt-dlp couldn't read {browser}'s cookies: {error}", browser, error);
  }
  if (has(text, "drm")) return std::string(i18n::tr("This video is protected (DRM): no tool can save it."));
  if (has(text, "unsupported url"))
    return std::string(i18n::tr("No video found on this page. Play the video, then use the Download video button over it."));
  // The same refusal needs three answers: a browser's cookies were not enough, the page's cookies
  // were not enough, or no cookies were sent at all.
  if (has(text, "sign in") || has(text, "login") || has(text, "private video")) {
    if (from_browser)
      return with_browser("The site wants you signed in, even with {browser}'s cookies. Sign in to it in {browser}, then "
                          "look the page up again.",
                          browser);
    if (origin.page)
      return std::string(i18n::tr("The site wants you signed in, even with your browser's cookies for this page. Sign in "
                                  "to it in your browser, then try again."));
    return std::string(i18n::tr("This video needs you to be signed in. Use the Download video button over it in your "
                                "browser, which passes your sign-in on, or choose your browser in Options → Sites Logins → "
                                "Cookies for video sites."));
  }
  return std::string(error);
}

}  // namespace videodlg
