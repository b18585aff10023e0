/*
 * Checks which addresses count as video pages or gallery pages, how a player link becomes its
 * canonical address, and two helpers for downloads. The address tests are tables of text and
 * expected answer, passed through two small wrappers that parse first. The last test works on real
 * files in a temporary folder, which it removes at the end.
 */
#include "tools/servers/page_addresses.h"
#include "tools/video/video_helpers.h"

#include "core/url.h"
#include "testing/child_process.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// The parse result is dereferenced unchecked, so each address in the tables must parse, the ftp
// one included.
bool video(const char* text) { return servers::is_video_page(*url::Url::parse(text)); }
bool gallery(const char* text) { return servers::is_gallery_page(*url::Url::parse(text)); }

TEST(PageAddresses, VideoPages) {
  // An empty v= does not count, but a later filled one does, as in "?v=&v=x". Extra path pieces
  // are judged per site: vimeo.com/123/abc passes, while a piece after the TikTok video number
  // does not.
  const std::pair<const char*, bool> cases[] = {
      {"https://m.youtube.com/shorts/abc", true},
      {"https://www.youtube.com/shorts/abc", true},
      {"https://www.youtube.com/watch?v=", false},
      {"https://www.youtube.com/watch?v=&v=x", true},
      {"https://www.youtube.com/playlist?list=PL1", true},
      {"https://youtu.be/abc", true},
      {"https://vimeo.com/123/abc", true},
      {"https://www.tiktok.com/@u/video/1", true},
      {"https://www.tiktok.com/@u/video/1/x", false},
      {"https://x.com/u/status/1", true},
      {"https://old.reddit.com/r/a/comments/b", true},
      {"https://www.twitch.tv/u/clip/x", true},
      {"https://rumble.com/v1ab-title.html", true},
      {"https://example.com/watch?v=1", false},
      {"ftp://youtube.com/watch?v=1", false},
  };
  for (const auto& [address, want] : cases) EXPECT_EQ(video(address), want) << address;
}

TEST(PageAddresses, GalleryPagesAndThePlayerLink) {
  // The wiki prefix is matched with its capital C, and an artwork address ending in an image
  // suffix is a file, not a page.
  const std::pair<const char*, bool> cases[] = {
      {"https://www.pixiv.net/en/artworks/1", true},
      {"https://www.pixiv.net/artworks/1.JPG", false},
      {"https://commons.wikimedia.org/wiki/Category:Cats", true},
      {"https://commons.wikimedia.org/wiki/category:Cats", false},
      {"https://someone.deviantart.com/", true},
      {"https://imgur.com/a/xyz", true},
      {"https://danbooru.donmai.us/posts?tags=cat", true},
      {"https://blog.tumblr.com/post/1", true},
      {"https://example.com/gallery", false},
  };
  for (const auto& [address, want] : cases) EXPECT_EQ(gallery(address), want) << address;

  // The host matches in any letter case, and the first video parameter wins: x8abc, not y.
  EXPECT_EQ(servers::canonical_video_address("https://GEO.dailymotion.com/player/x.html?video=x8abc&video=y"),
            "https://www.dailymotion.com/video/x8abc");
  // An id with a hyphen isn't rewritten; the address comes back as it was, as does text that is no
  // address.
  EXPECT_EQ(servers::canonical_video_address("https://geo.dailymotion.com/player/x.html?video=x-8"),
            "https://geo.dailymotion.com/player/x.html?video=x-8");
  EXPECT_EQ(servers::canonical_video_address("not an address"), "not an address");
}

TEST(VideoHelpers, DirectSizesAndSubtitleFiles) {
  // One known size is enough to need no direct lookup: {unknown, 5} gives false, while an empty
  // list or {unknown} gives true.
  const std::vector<std::optional<std::uint64_t>> none = {std::nullopt}, sized = {std::nullopt, 5};
  EXPECT_TRUE(tools::needs_direct_file_size(true, {}));
  EXPECT_TRUE(tools::needs_direct_file_size(true, none));
  EXPECT_FALSE(tools::needs_direct_file_size(true, sized));
  EXPECT_FALSE(tools::needs_direct_file_size(false, none));

  const auto folder = fixture::make_temp_folder("tools-subs");
  for (const char* name : {"Talk.mp4", "Talk.en.vtt", "Talk.de.SRT", "Talk.ttml", "Talk.en.txt", "Talks.en.vtt"}) {
    fixture::write_text_file(folder / name, "x");
  }
  // A folder with a fitting name must be passed over too. Of the files, Talk.en.txt fails on its
  // suffix and Talks.en.vtt on the "Talk." prefix; Talk.de.SRT shows that the suffix's case
  // doesn't matter.
  fs::create_directories(folder / "Talk.en.srt");
  std::vector<std::string> picked;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (auto p = tools::pick_subtitle_file(folder / "Talk.mp4", "Talk.", &entry, {})) picked.push_back(p->filename());
  }
  std::sort(picked.begin(), picked.end());
  EXPECT_EQ(picked, (std::vector<std::string>{"Talk.de.SRT", "Talk.en.vtt", "Talk.ttml"}));
  fs::remove_all(folder);
}

}  // namespace
