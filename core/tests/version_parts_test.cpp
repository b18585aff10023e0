/*
 * Pins version_parts() to a table of texts and expected parts, and checks the host and post tests
 * for video, social and photo sites on addresses parsed by Url::parse. Failures name the text or
 * address at fault, through SCOPED_TRACE or the streamed message.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/version_parts.h"
#include "core/video_platforms.h"

namespace {

using version::VersionParts;

TEST(VersionParts, Cases) {
  // A part that is empty or not a plain number counts as 0, so "1.2rc" gives 1, 0. Twenty nines
  // exceed 64 bits and also give 0, yet 24 zeros before a 7 still give 7: length alone is no
  // overflow.
  const std::pair<std::string, VersionParts> cases[] = {
      {"1.2.3", {{1, 2, 3}, true}},
      {"1.2.3-beta.4", {{1, 2, 3}, false}},
      {"1..3", {{1, 0, 3}, true}},
      {"1.2.", {{1, 2, 0}, true}},
      {"", {{0}, true}},
      {"1.2rc", {{1, 0}, true}},
      {"007.10", {{7, 10}, true}},
      {"+5", {{5}, true}},
      {std::string(20, '9'), {{0}, true}},
      {std::string(24, '0') + "7", {{7}, true}},
      {" 4 . 5 ", {{4, 5}, true}},
      {"+", {{0}, true}},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(version::version_parts(text), want);
  }
}

TEST(VideoPlatforms, Hosts) {
  // The result is dereferenced unchecked, so each text must be one that Url::parse accepts.
  const auto at = [](const char* text) { return *url::Url::parse(text); };
  EXPECT_TRUE(videodlg::is_video_site(at("https://www.youtube.com/watch?v=x")));
  EXPECT_TRUE(videodlg::is_video_site(at("https://a.b.youtu.be/x")));
  EXPECT_TRUE(videodlg::is_video_site(at("https://YOUTUBE.COM./x")));
  EXPECT_FALSE(videodlg::is_video_site(at("https://notyoutube.com/x")));
  EXPECT_TRUE(videodlg::is_short_video_site(at("https://vm.tiktok.com/abc")));
  EXPECT_TRUE(videodlg::is_social_site(at("https://fb.watch/abc")));
  EXPECT_FALSE(videodlg::is_social_site(at("https://example.org/facebook.com")));
  EXPECT_FALSE(videodlg::host_is_domain(url::Url(), "youtube.com"));
}

TEST(VideoPlatforms, PhotoSitePosts) {
  const auto at = [](const char* text) { return *url::Url::parse(text); };
  struct Case {
    const char* address;
    bool post;
  };
  // A post needs something after its marker segment: "/p/x" counts, "/p" alone does not.
  for (const Case& c : {Case{"https://www.instagram.com/p/Cx1/", true}, Case{"https://de.instagram.com/reel/Ab/", true},
                        Case{"https://instagram.com/tv/Q", true}, Case{"https://instagram.com/P/Cx1", true},
                        Case{"https://instagram.com/someone", false}, Case{"https://instagram.com/p", false},
                        Case{"https://m.instagram.com/p/x", true}, Case{"https://instagr.am/p/x", true},
                        Case{"https://notinstagram.com/p/x", false}}) {
    EXPECT_EQ(social::is_instagram_post(at(c.address)), c.post) << c.address;
  }
}

}  // namespace
