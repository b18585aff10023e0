// The social media window's rules: the site of a link, the cut texts, the duration, the notice in
// two lines, what a failed or odd analysis becomes, and the recent downloads from video pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "app/social/social_window.h"
#include "app/video/site_notices.h"

namespace {

// A null site in a row means that site_notice must return null. Matching looks at the host and,
// for some sites, the path too: an Instagram reel counts, a profile page doesn't.
TEST(SocialTexts, SiteOfALink) {
  struct Case {
    const char* link;
    const char* site;  // nullptr: none
  };
  // The host is compared without regard to case or a trailing dot, and spaces around the link are
  // ignored. "notyoutube.com" guards against a bare suffix match, which would take it for YouTube.
  for (const Case& c : {Case{"https://m.youtube.com/shorts/x", "YouTube"}, Case{"  https://youtu.be/abc ", "YouTube"},
                        Case{"https://vm.tiktok.com/ZM/", "TikTok"}, Case{"https://fb.watch/xyz/", "Facebook"},
                        Case{"https://WWW.FACEBOOK.COM./reel/1", "Facebook"},
                        Case{"https://www.instagram.com/reel/Cx/", "Instagram"},
                        Case{"https://www.instagram.com/someone", nullptr}, Case{"https://notyoutube.com/watch", nullptr},
                        Case{"ftp://youtube.com/watch", nullptr}, Case{"not a link", nullptr}}) {
    const videodlg::SiteNotice* row = videodlg::site_notice(c.link);
    EXPECT_EQ(row ? std::string(row->name) : std::string("none"), c.site ? c.site : "none") << c.link;
  }
}

TEST(SocialTexts, CutDurationAndNotice) {
  EXPECT_EQ(social::cut_text("abc", 3), "abc");
  // The limit counts characters, not bytes: each of these takes three bytes in UTF-8, so a limit
  // of 3 keeps nine bytes and adds the ellipsis. A text exactly at the limit, as above, gets none.
  EXPECT_EQ(social::cut_text("日本語です", 3), "日本語\u2026");
  // Minutes run past 59 without an hours part: 3725 seconds are 62 minutes and 5 seconds. Rounding
  // comes before the split, so 59.5 becomes 60 and carries to "1:00", not "0:60".
  EXPECT_EQ(social::duration_text(3725.4), "62:05");
  EXPECT_EQ(social::duration_text(59.5), "1:00");
  EXPECT_EQ(social::duration_text(-3), "0:00");
  EXPECT_EQ(social::duration_text(std::nullopt), "\u2014");
  // Each word adds six bytes, so the loop stops at 300 after fifty words. Two lines of at most 108
  // bytes hold 216, so the text can't fit and must be shortened, not run on to a third line.
  std::string notice;
  while (notice.size() < 300) notice += "word" + std::to_string(notice.size() % 7) + " ";
  const std::vector<std::string> lines = social::notice_lines(notice);
  ASSERT_EQ(lines.size(), 2u);
  for (const std::string& l : lines) EXPECT_LE(l.size(), 108u) << l;
  // Runs of spaces and line breaks become one space, and a text that fits gives a single line with
  // no empty second one.
  EXPECT_EQ(social::notice_lines("short  notice\n here"), std::vector<std::string>{"short notice here"});
}

TEST(SocialTexts, FailuresBecomeMessages) {
  const videodlg::SiteNotice* tiktok = videodlg::site_notice("https://www.tiktok.com/@a/video/1");
  ASSERT_TRUE(tiktok);
  // The capitals check that causes are found whatever their case.
  EXPECT_NE(social::failure_message("ERROR: This is a PRIVATE video", tiktok).find("private or needs a sign-in"), std::string::npos);
  EXPECT_NE(social::failure_message("the stream uses DRM", tiktok).find("protected (DRM)"), std::string::npos);
  EXPECT_EQ(social::failure_message("Unsupported URL: https://www.tiktok.com/x", tiktok),
            social::missing_video_text(videodlg::Platform::tiktok));
  // Without a site the message falls back to YouTube's name. Of the 300 characters of an unknown
  // error, 240 are kept before the ellipsis.
  const std::string long_error(300, 'e');
  const std::string other = social::failure_message(long_error, nullptr);
  EXPECT_TRUE(other.starts_with("YouTube could not read this link: ")) << other;
  EXPECT_NE(other.find(std::string(240, 'e') + "\u2026"), std::string::npos);

  // What an analysis brings: a list, a video without formats, an error, a video.
  social::SocialWindow w{.address = "https://www.tiktok.com/@a/video/1"};
  // Each call puts one answer in a fresh slot, and take_analysis must let go of the slot once it
  // has read it. The window itself is shared by all the calls, so their order matters: the last
  // one relies on the clip taken before it.
  const auto answer = [&](videodlg::LookupSlot::Answer a) {
    w.analysis_slot = std::make_shared<videodlg::LookupSlot>();
    w.analysis_slot->put(std::move(a));
    social::take_analysis(w);
    EXPECT_FALSE(w.analysis_slot);
  };
  answer(video::ListAnswer{.count = 3, .title = "Mix"});
  EXPECT_EQ(w.message, "That link is a playlist or a gallery. Open one video's own page and paste its link.");
  answer(video::VideoInfo{.title = "Nothing"});
  EXPECT_EQ(w.message, std::string(social::missing_video_text(videodlg::Platform::tiktok)));
  EXPECT_FALSE(w.analysis);
  video::VideoInfo clip{.title = "Clip", .duration = 12};
  clip.formats = {{.format_id = "18", .ext = "mp4", .height = 360, .has_video = true, .has_audio = true}};
  // A row left over from an earlier video could point past the new choices; it starts at 4 here so
  // that the reset to 0 shows.
  w.format_row = 4;
  answer(clip);
  ASSERT_TRUE(w.analysis);
  EXPECT_FALSE(w.analysis->choices.empty());
  EXPECT_EQ(w.format_row, 0u);
  answer(std::string("login required"));
  EXPECT_TRUE(w.analysis) << "a failure keeps what is shown";
}

TEST(SocialTexts, RecentDownloadsFromVideoPagesNewestFirst) {
  app::App a;
  // Entry 7 has no video part and must not use up a place: five ids are returned, 8, 6, 5, 4 and
  // 3, and the older 2 and 1 drop off.
  for (std::uint64_t id = 1; id <= 8; ++id) {
    app::ListEntry e;
    e.item.id = id;
    if (id != 7) e.item.video = store::VideoSpec{};
    a.items.push_back(std::move(e));
  }
  EXPECT_EQ(social::recent_video_downloads(a), (std::vector<std::uint64_t>{8, 6, 5, 4, 3}));
}

}  // namespace
