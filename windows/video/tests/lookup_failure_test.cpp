// The error line of a failed look-up: advice for the causes it knows, by where the cookies came
// from, else yt-dlp's text as it came.
#include <gtest/gtest.h>

#include "app/video/lookup_failure.h"

namespace {

using videodlg::CookieOrigin;

// One sign-in error gives three different texts: with a browser's cookies the advice names that
// browser, with the page's cookies it says "your browser's cookies for this page", and with none
// it only asks for a sign-in.
TEST(LookupFailure, KnownCausesGiveAdvice) {
  // "netscape" stands for a browser name the table of names lacks, so the message built from it
  // reads "even with ?'s cookies" instead of failing.
  const CookieOrigin none{}, page{.page = true}, chrome{.browser = "chrome"}, odd{.browser = "netscape"};
  const struct {
    const char* error;
    CookieOrigin origin;
    const char* starts;
  } cases[] = {
      {"ERROR: Could not copy Chrome cookie database", chrome, "yt-dlp can't read Chrome's cookies while Chrome is open."},
      {"ERROR: could not find chrome cookies database", chrome, "yt-dlp found no cookies of Chrome"},
      {"WARNING: failed to decrypt cookie (AES-GCM) because the MAC check failed", chrome,
       "yt-dlp couldn't decrypt Chrome's cookies: their key is kept in the desktop's keyring. Unlock the keyring, close "
       "Chrome and look the page up again, or choose Firefox in Options → Sites Logins."},
      {"ERROR: unknown cookie version: \"v12\"", chrome, "yt-dlp couldn't decrypt Chrome's cookies"},
      {"ERROR: This video is DRM protected", none, "This video is protected (DRM)"},
      {"ERROR: Unsupported URL: https://example.com/", none, "No video found on this page."},
      {"ERROR: Sign in to confirm your age", chrome, "The site wants you signed in, even with Chrome's cookies."},
      {"ERROR: Private video", page, "The site wants you signed in, even with your browser's cookies for this page."},
      {"ERROR: login required", none, "This video needs you to be signed in."},
      {"ERROR: Sign in to confirm your age", odd, "The site wants you signed in, even with ?'s cookies."},
      {"ERROR: HTTP Error 404: Not Found", chrome, "ERROR: HTTP Error 404: Not Found"},
  };
  for (const auto& c : cases) {
    const std::string message = videodlg::lookup_failure_message(c.error, c.origin);
    // Only the start is compared, so a row may give just the words that tell its advice from the
    // others. The 404 row matches no known cause and must come back with its "ERROR:" prefix
    // intact.
    EXPECT_TRUE(message.starts_with(c.starts)) << c.error << " -> " << message;
    // The advice is for this system: none sends the user to another one's rules.
    EXPECT_EQ(message.find("Windows"), std::string::npos) << c.error << " -> " << message;
  }
  // The name is matched by exact case: the lower-case "firefox" is known, while the display form
  // "Firefox" is not and gives "?".
  EXPECT_EQ(videodlg::browser_name("firefox"), "Firefox");
  EXPECT_EQ(videodlg::browser_name("Firefox"), "?");
}

}  // namespace
