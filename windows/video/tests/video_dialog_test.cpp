// The video window's state: which subtitle item a preference picks, the presets, the shown labels,
// the addresses a look-up takes and the check marks of a playlist.
#include <gtest/gtest.h>

#include "app/adding/add_road.h"
#include "app/app.h"
#include "app/slots/window_slots.h"
#include "app/gallery/gallery_dialog.h"
#include "app/video/video_dialog.h"
#include "i18n/placeholders.h"

namespace {

using video::SubtitleRow;

// Builds a window as it stands after a successful look-up. The given rows go in last, so they
// stand whatever the look-up result put there. The title holds a colon and a slash on purpose, for
// the file name test.
videodlg::VideoDialog with_rows(std::vector<SubtitleRow> rows, std::vector<std::string> langs, bool automatic) {
  videodlg::VideoDialog d;
  d.tools = videodlg::ToolsSeen{};
  d.subs = {.langs = std::move(langs), .automatic = automatic};
  video::VideoInfo info;
  info.title = "A: b/c";
  info.formats.push_back({.format_id = "18", .ext = "mp4", .height = 360});
  videodlg::apply_lookup_result(d, info, "en");
  d.subtitle_rows = std::move(rows);
  return d;
}

TEST(VideoDialogState, SubtitlePreferencePicksItsItem) {
  const SubtitleRow en{"en", "English", false}, en_auto{"en", "English", true}, de{"de", "German", false},
      pt{"pt_PT", "Portuguese", false}, fr_auto{"fr", "French", true}, us{"en-US", "English (US)", false};
  const struct {
    const char* name;
    std::vector<SubtitleRow> rows;
    std::vector<std::string> langs;
    bool automatic;
    // An index into the Subtitles list, not into rows. Item 0 is "None"; "All the uploader's"
    // takes item 1 only when there are two or more uploader tracks, and the rows follow. So
    // {fr_auto, en} with "all" gives 2 (row 1 plus 1), while {pt, de} with "pt-BR" gives 2 as row
    // 0 plus 2.
    std::size_t want;
  } cases[] = {
      {"none asked", {en, de}, {}, false, 0},
      {"all with two uploader tracks", {en, de, pt}, {"all"}, false, 1},
      {"all with one uploader track", {fr_auto, en}, {"all"}, false, 2},
      {"all with only automatic", {fr_auto, en_auto}, {"all"}, false, 0},
      {"automatic wanted", {en, en_auto}, {"en"}, true, 2},
      {"uploader's wanted", {en, en_auto}, {"en"}, false, 1},
      {"primary subtag", {pt, de}, {"pt-BR"}, false, 2},
      {"case of the subtag", {us}, {"EN"}, false, 1},
      {"no match", {de}, {"ja"}, false, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(videodlg::preferred_subtitle(c.rows, {.langs = c.langs, .automatic = c.automatic}), c.want) << c.name;
  }
}

TEST(VideoDialogState, LookupFillsChoicesAndASafeFileName) {
  videodlg::VideoDialog d = with_rows({}, {}, false);
  ASSERT_TRUE(d.lookup);
  ASSERT_FALSE(d.lookup->choices.empty());
  EXPECT_EQ(d.file_name.substr(d.file_name.size() - 4), ".mp4");
  // The slash of the title "A: b/c" would otherwise split the name into a folder and a file.
  EXPECT_EQ(d.file_name.find('/'), std::string::npos) << d.file_name;
  EXPECT_FALSE(d.error_line);
  videodlg::VideoDialog empty;
  empty.tools = videodlg::ToolsSeen{};
  empty.file_name = "kept";
  // A result with a title but no formats counts as a failure: the file name already typed stays
  // and only the error line is set.
  videodlg::apply_lookup_result(empty, video::VideoInfo{.title = "x"}, "en");
  EXPECT_EQ(empty.file_name, "kept");
  EXPECT_EQ(empty.error_line, "No video this can download on that page");
}

TEST(VideoDialogState, PresetsAndLabels) {
  // The flag tells whether separate picture and sound may be joined. Without it the selector asks
  // for one ready file (b); with it, for bv*+ba first and b as the fallback. The "?" in "<=?1080"
  // also lets through formats whose height is unknown.
  const auto plain = videodlg::quality_choices(false), full = videodlg::quality_choices(true);
  ASSERT_EQ(plain.size(), 8u);
  ASSERT_EQ(full.size(), 15u);
  EXPECT_EQ(plain[3].label, "Up to 1080p");
  EXPECT_EQ(plain[3].selector, "b[height<=?1080]");
  EXPECT_EQ(full[3].selector, "bv*[height<=?1080]+ba/b[height<=?1080]");
  EXPECT_EQ(full[7].ext, "m4a");
  // The conversion presets use another form, a type and a value around a colon, and the value may
  // be empty as it is for FLAC.
  EXPECT_EQ(full[14].selector, "flac:");
  EXPECT_EQ(full[9].selector, "mp3:320");
  // The words around the type go through translation, while the type is isolated as left-to-right
  // text so that a right-to-left sentence can't reorder it. A label without known words, such as
  // "720p", is isolated whole.
  EXPECT_EQ(videodlg::format_label("Audio only FLAC"),
            intl::fill_placeholders("Audio only {type}", {{"type", intl::isolate_ltr("FLAC")}}));
  EXPECT_EQ(videodlg::format_label("Audio only original  (m4a)"),
            intl::fill_placeholders("Audio only, original {type}", {{"type", intl::isolate_ltr("(m4a)")}}));
  EXPECT_EQ(videodlg::format_label("720p"), intl::isolate_ltr("720p"));
}

TEST(VideoDialogState, PageAddresses) {
  for (const auto& [text, ok] : std::vector<std::pair<std::string, bool>>{{"  https://example.com/v  ", true},
                                                                          {"HTTPS://example.com/", true},
                                                                          {"ftp://example.com/a", false},
                                                                          {"plain words", false},
                                                                          {"", false}}) {
    EXPECT_EQ(videodlg::is_page_address(text), ok) << text;
  }
  // A blank window trims the address it is offered but waits for the user to look it up. A window
  // opened for a page starts the look-up itself and remembers the address it was handed.
  const auto blank = videodlg::blank_video_dialog("/tmp", " https://example.com/a ", {});
  EXPECT_EQ(blank.address, "https://example.com/a");
  EXPECT_FALSE(blank.auto_lookup);
  const auto handed = videodlg::new_video_dialog("/tmp", "https://example.com/b", {}, {});
  EXPECT_TRUE(handed.auto_lookup);
  EXPECT_EQ(handed.address, handed.handed_address);
}

TEST(VideoDialogState, UnavailableEntriesAreNeverChecked) {
  videodlg::PlaylistPart part;
  part.entries = {{.title = "a"}, {.title = "b", .unavailable = true}, {.title = "c"}};
  // The check marks run parallel to the entries, and chosen must equal the number of marks that
  // are set, so a part filled by hand has to keep all three in step.
  part.checked = {true, false, true};
  part.chosen = 2;
  // Entry 1 is unavailable, so the toggle leaves both its mark and the count alone.
  videodlg::toggle_entry(part, 1);
  EXPECT_EQ(part.chosen, 2u);
  videodlg::toggle_entry(part, 0);
  EXPECT_EQ(part.chosen, 1u);
  // Gives 2, not 3: checking all skips the unavailable entry, and the count is of marks set, not
  // of entries.
  videodlg::check_all(part, true);
  EXPECT_EQ(part.chosen, 2u);
  EXPECT_FALSE(part.checked[1]);
  videodlg::check_all(part, false);
  EXPECT_EQ(part.chosen, 0u);
}


// The gallery window's request: the file limit as typed, the folder named after the page, and an
// accepted address of a gallery site opening the window.
TEST(GalleryRequest, LimitFolderAndOpening) {
  // An empty text and "0" both mean no limit. The twenty nines exceed the largest 64-bit number,
  // about 1.8 × 10^19, and give no limit instead of a wrapped value.
  for (const auto& [typed, limit] : std::vector<std::pair<std::string, std::optional<std::uint64_t>>>{
           {"", std::nullopt}, {"0", std::nullopt}, {" 25 ", 25u}, {"99999999999999999999", std::nullopt}}) {
    EXPECT_EQ(gallerydlg::file_limit(typed), limit) << typed;
  }
  gallerydlg::GalleryDialogState s = gallerydlg::new_gallery_dialog("/srv/pictures", " https://www.flickr.com/photos/someone ");
  s.limit_text = "3";
  s.start_now = false;
  const auto request = gallerydlg::gallery_request(s);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->url.href(), "https://www.flickr.com/photos/someone");
  // The files go to a folder of their own below the chosen one, so an empty name would drop them
  // straight into "/srv/pictures".
  EXPECT_EQ(request->target, std::filesystem::path("/srv/pictures") / request->name);
  EXPECT_FALSE(request->name.empty());
  EXPECT_EQ(request->limit, 3u);
  EXPECT_FALSE(request->start_now);
  // A request can be built before the address has been checked, so gallery_ready is the test for
  // whether it may be used yet.
  EXPECT_FALSE(gallerydlg::gallery_ready(s)) << "not checked yet";
  EXPECT_FALSE(gallerydlg::checkable_address(gallerydlg::new_gallery_dialog("/srv", "ftp://imgur.com/a/x")));

  app::App a;
  app::take_added_address(a, {.address = *url::Url::parse("https://imgur.com/a/xYz")});
  ASSERT_TRUE(a.slots->gallery_dialog);
  EXPECT_EQ(a.slots->gallery_dialog->address, "https://imgur.com/a/xYz");
  // The address only opens the gallery window; nothing joins the download list at this point.
  EXPECT_TRUE(a.items.empty());
}

}  // namespace
