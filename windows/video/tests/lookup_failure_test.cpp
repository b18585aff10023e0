// The error line of a failed look-up: advice for the causes it knows, by where the cookies came
// from, else yt-dlp's text as it came.
#include <gtest/gtest.h>

#include "app/video/lookup_failure.h"

namespace {

using videodlg::CookieOrigin;

TEST(LookupFailure, KnownCausesGiveAdvice) {
  const CookieOrigin none{}, page{.page = true}, chrome{.browser = "chrome"}, odd{.browser = "netscape"};
  const struct {
    const char* error;
    CookieOrigin origin;
    const char* starts;
  } cases[] = {
      {"ERROR: Could not copy Chrome cookie database", chrome, "yt-dlp can't read Chrome's cookies while Chrome is open."},
      {"ERROR: could not find chrome cookies database", chrome, "yt-dlp found no cookies of Chrome"},
      {"Failed to decrypt with DPAPI: cookie database", chrome, "Chrome keeps its cookies locked"},
      {"ERROR: This video is DRM protected", none, "This video is protected (DRM)"},
      {"ERROR: Unsupported URL: https://example.com/", none, "No video found on this page."},
      {"ERROR: Sign in to confirm your age", chrome, "The site wants you signed in, even with Chrome's cookies."},
      {"ERROR: Private video", page, "The site wants you signed in, even with your browser's cookies for this page."},
      {"ERROR: login required", none, "This video needs you to be signed in."},
      {"ERROR: Sign in to confirm your age", odd, "The site wants you signed in, even with ?'s cookies."},
      {"ERROR: HTTP Error 404: Not Found", chrome, "ERROR: HTTP Error 404: Not Found"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(videodlg::lookup_failure_message(c.error, c.origin).starts_with(c.starts))
        << c.error << " -> " << videodlg::lookup_failure_message(c.error, c.origin);
  }
  EXPECT_EQ(videodlg::browser_name("firefox"), "Firefox");
  EXPECT_EQ(videodlg::browser_name("Firefox"), "?");
}

}  // namespace
