// Playlist listings (an RSS feed with enclosures on a local nginx, a stand-in yt-dlp for the entry
// cap) and gallery-dl runs on direct image addresses.

#include "core/url.h"
#include "core/version.h"
#include "testing/child_process.h"
#include "testing/media_files.h"
#include "testing/nginx.h"
#include "tools/gallery/gallery_job.h"
#include "tools/playlist/listing.h"
#include "tools/tests/tool_fixtures.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kListYtDlp = "/usr/bin/yt-dlp";
// The version is stated here, not probed, and travels with the path into each gallery call.
const tools::Installed kGalleryDl{"1.25.3", "/usr/bin/gallery-dl"};

// Polls until the listing is done or two minutes have passed. On a timeout it still returns the
// current status, so the caller has to check what it got; a stuck listing fails its test instead
// of hanging the run.
playlist::ListingStatus wait_done(const playlist::ListingHandle& listing) {
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  while (!listing.status().done && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
  return listing.status();
}

TEST(PlaylistLines, RangesAndEntries) {
  // Positions start at 1, so 0 is raised to 1, and an end before the start is raised to the start:
  // 10 and 5 give "10:10". Without an end the range stays open.
  EXPECT_EQ(playlist::range_text(0, std::nullopt), "1:");
  EXPECT_EQ(playlist::range_text(51, 100), "51:100");
  EXPECT_EQ(playlist::range_text(10, 5), "10:10");

  // An empty entry means the line must be refused. The page is the address being listed, which
  // decides between a video's own media address and its web page.
  struct Case {
    const char* line;
    std::optional<playlist::PlaylistEntry> entry;
    const char* page = "http://a/list";
  };
  // A title is trimmed, then falls back to the id and then to the address: "  " with id abc gives
  // "abc". A negative duration counts as unknown, but 0 is kept. A lower-case http scheme is
  // required, and a fractional playlist_index refuses the whole line. For a video whose
  // webpage_url is the listed page, a trailing slash aside, the media address is taken; an rtmp
  // one can't be used, so the page address stands in. Entries of type "url" keep their own
  // address.
  const Case cases[] = {
      {R"({"url":"https://a/1","title":" T "})", playlist::PlaylistEntry{std::nullopt, "https://a/1", "T", 5, false}},
      {R"({"url":"x","webpage_url":"http://a/2","id":"abc","title":"  ","duration":0})",
       playlist::PlaylistEntry{0.0, "http://a/2", "abc", 5, false}},
      {R"({"url":"http://a/3","duration":-1})", playlist::PlaylistEntry{std::nullopt, "http://a/3", "http://a/3", 5, false}},
      {R"({"url":"http://a/4","title":"[Private video]"})", playlist::PlaylistEntry{std::nullopt, "http://a/4", "[Private video]", 5, true}},
      {R"({"url":"http://a/5","availability":"needs_auth","playlist_index":7})", playlist::PlaylistEntry{std::nullopt, "http://a/5", "http://a/5", 7, true}},
      {R"({"url":"http://a/6","availability":"public"})", playlist::PlaylistEntry{std::nullopt, "http://a/6", "http://a/6", 5, false}},
      {R"({"url":"abc"})", std::nullopt},
      {R"({"url":"HTTP://a/"})", std::nullopt},
      {R"({"url":"http://a/","playlist_index":1.5})", std::nullopt},
      {"not json", std::nullopt},
      // The videos embedded in a plain page: each is fetched from its own media, not the page.
      {R"({"_type":"video","url":"http://a/clip2.mp4","webpage_url":"http://a/list/","title":"P 2"})",
       playlist::PlaylistEntry{std::nullopt, "http://a/clip2.mp4", "P 2", 5, false}},
      {R"({"_type":"video","url":"http://cdn/x.mp4","webpage_url":"http://a/watch/9","title":"W"})",
       playlist::PlaylistEntry{std::nullopt, "http://a/watch/9", "W", 5, false}},
      {R"({"_type":"url","url":"http://a/watch/3","webpage_url":"http://a/list","title":"U"})",
       playlist::PlaylistEntry{std::nullopt, "http://a/watch/3", "U", 5, false}},
      {R"({"_type":"video","url":"rtmp://a/x","webpage_url":"http://a/list","title":"R"})",
       playlist::PlaylistEntry{std::nullopt, "http://a/list", "R", 5, false}},
  };
  for (const auto& c : cases) {
    // Set anew for each case, so one line can't shift the number of the next. It is the index
    // expected when the line has none: 5 throughout, except where playlist_index says 7.
    std::uint64_t running = 5;
    const auto got = playlist::entry_from_line(c.line, running, c.page);
    EXPECT_EQ(got ? std::optional(got->entry) : std::nullopt, c.entry) << c.line;
  }
}

class Listings : public ::testing::Test {
 protected:
  // The server is a member and so already exists here, which is why its address can be written
  // into the feed. The clips themselves are not created: listing needs the feed's text, not the
  // media.
  void SetUp() override {
    std::string items;
    for (int i = 1; i <= 3; ++i) {
      const auto name = "clip" + std::to_string(i) + ".mp4";
      items += "<item><title>Clip " + std::to_string(i) + "</title><enclosure url=\"" + nginx_.url("/" + name) +
               "\" type=\"video/mp4\" length=\"1\"/><guid>g" + std::to_string(i) + "</guid></item>\n";
    }
    fixture::write_text_file(nginx_.root() / "feed.xml",
                             "<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>Clip feed</title>\n" + items +
                                 "</channel></rss>\n");
    fixture::write_text_file(nginx_.root() / "empty.html", "<html><body>nothing here</body></html>\n");
  }
  fixture::NginxServer nginx_;
};

TEST_F(Listings, FeedEnclosuresListedInTheirRange) {
  auto all = playlist::list_entries(kListYtDlp, nginx_.url("/feed.xml"), {}, 0, std::nullopt).value();
  const auto status = wait_done(all);
  // The streamed message is evaluated only when the check fails, which is when error holds a text
  // to dereference.
  EXPECT_FALSE(status.error) << *status.error;
  EXPECT_EQ(status.count, 3u);
  EXPECT_EQ(status.title, "Clip feed");
  const auto entries = all.entries_since(0);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].title, "Clip 1");
  EXPECT_EQ(entries[2].index, 3u);
  // The argument is how many entries to skip. Skipping exactly the 3 there are, or 9, which is
  // past the end, gives an empty list.
  EXPECT_TRUE(all.entries_since(3).empty());
  EXPECT_TRUE(all.entries_since(9).empty());

  // A partial listing keeps the positions of the full playlist: the first entry of 2 to 3 has
  // index 2, not 1.
  auto tail = playlist::list_entries(kListYtDlp, nginx_.url("/feed.xml"), {}, 2, 3).value();
  wait_done(tail);
  const auto two = tail.entries_since(0);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].index, 2u);
  EXPECT_EQ(two[1].title, "Clip 3");

  // A page without media makes yt-dlp fail, and this comes back through the status, not from the
  // call that starts the listing.
  auto none = playlist::list_entries(kListYtDlp, nginx_.url("/empty.html"), {}, 1, std::nullopt).value();
  const auto failed = wait_done(none);
  ASSERT_TRUE(failed.error);
  EXPECT_NE(failed.error->find("yt-dlp failed: "), std::string::npos);
  EXPECT_EQ(failed.seen, 0u);
}

TEST(ListingCap, StopsAtTwentyThousandEntries) {
  const auto root = fixture::make_temp_folder("playlist-cap");
  // The script answers --help at once, then prints five lines more than the cap; sed's & puts each
  // number into its address. The sleep keeps the process alive after its last line, so the listing
  // meets the cap while the program is still running.
  tools_fixture::write_script(root / "yt-dlp",
                              "case \"$*\" in *--help*) exit 0;; esac\n"
                              "seq 1 20005 | sed 's|.*|{\"url\":\"http://a/&\"}|'\n"
                              "sleep 30\n");
  auto listing = playlist::list_entries(root / "yt-dlp", "http://a/list", {}, 1, std::nullopt).value();
  const auto status = wait_done(listing);
  EXPECT_TRUE(status.limit_reached);
  EXPECT_FALSE(status.error);
  EXPECT_EQ(status.seen, playlist::kMaxEntries);
  // Skipping 19999 leaves the last kept entry, whose index equals the cap because counting starts
  // at 1.
  EXPECT_EQ(listing.entries_since(19999).front().index, 20000u);
  fs::remove_all(root);
}

TEST(Galleries, DirectImagesSavedCountedAndSkippedTheSecondTime) {
  fixture::NginxServer nginx;
  fixture::make_image(nginx.root() / "pic.png");
  fixture::write_text_file(nginx.root() / "page.html", "<html></html>\n");
  const auto out = fixture::make_temp_folder("gallery-out");
  const auto address = nginx.url("/pic.png");

  EXPECT_EQ(gallery::supports_address(kGalleryDl, address), true);
  EXPECT_EQ(gallery::supports_address(kGalleryDl, nginx.url("/page.html")), false);

  // Both runs save into the same folder, so the second finds the first one's file. State and
  // counts are read after the wait, when they no longer change.
  const auto run = [&] {
    auto job = gallery::run_gallery_dl(kGalleryDl, address, out / "pics", {}).value();
    EXPECT_TRUE(gallery::wait_gallery_job(job, 60s));
    return std::pair(gallery::snapshot(job), gallery::counts(job));
  };
  const auto [first, first_counts] = run();
  ASSERT_TRUE(std::holds_alternative<video::Done>(first.state)) << video::debug_text(first.state);
  // For a gallery the finished path is the folder, not a file; the files are listed separately.
  EXPECT_EQ(std::get<video::Done>(first.state).path, out / "pics");
  ASSERT_EQ(first.files.size(), 1u);
  EXPECT_EQ(first.downloaded, fs::file_size(first.files[0]));
  EXPECT_EQ(first_counts.saved, 1u);
  EXPECT_EQ(first.log.back().text, "gallery-dl saved 1 files (0 already there)");
  EXPECT_EQ(fixture::stream_codecs(first.files[0]), (std::vector<std::string>{"png"}));

  const auto [second, second_counts] = run();
  EXPECT_EQ(second_counts.already_there, 1u);
  EXPECT_EQ(second.log.back().text, "gallery-dl saved 0 files (1 already there)");

  // A missing image still ends the job, so the wait succeeds and the failure shows in the state.
  auto missing = gallery::run_gallery_dl(kGalleryDl, nginx.url("/gone.png"), out / "gone", {}).value();
  ASSERT_TRUE(gallery::wait_gallery_job(missing, 60s));
  EXPECT_TRUE(std::holds_alternative<video::Failed>(gallery::snapshot(missing).state));
  fs::remove_all(out);
}

TEST(Galleries, FolderNamesAndVersions) {
  const auto name = [](const char* address) { return gallery::folder_name_for(url::Url::parse(address).value()); };
  EXPECT_EQ(name("https://www.www.example.com/albums/My_Trip/"), "example.com - My Trip");
  EXPECT_EQ(name("https://example.com/"), "example.com");
  EXPECT_EQ(name("https://example.com/a/..%2F..%2Fetc"), "example.com - .._.._etc");
  // Two feature flags derived from the version text. The second is off at 1.23.0 and on at 1.25.3;
  // a version that can't be read as numbers gets both, as if it were new.
  EXPECT_EQ(gallery::version_features("1.25.3"), (std::pair{false, true}));
  EXPECT_EQ(gallery::version_features("1.23.0"), (std::pair{false, false}));
  EXPECT_EQ(gallery::version_features("nightly"), (std::pair{true, true}));
}

}  // namespace

TEST(Galleries, UserAgentNamesTheProgramsVersion) {
  // The closing space makes the version match in full: without it, 1.2 would also be accepted
  // where the text says 1.20.
  EXPECT_TRUE(gallery::default_user_agent().starts_with("ZaroDownload/" + std::string(build::kVersion) + " "));
}
