// An address typed into Add URL that leads to the playlist of a stream sent in pieces (HLS) goes to
// the video window, as a video page does, instead of downloading the playlist's text: told by the
// answer's type, or for an address ending in ".m3u8" by the playlist's tag at the body's start.
// Any other answer stays in the file-information window and downloads whole. Against nginx.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/adding/add_road.h"
#include "app/adding/file_info_ops.h"
#include "app/adding/stream_playlist.h"
#include "app/app.h"
#include "app/slots/window_slots.h"
#include "app/tests/step_until.h"
#include "app/tests/test_env.h"
#include "core/runtime.h"
#include "testing/child_process.h"
#include "testing/nginx.h"
#include "testing/pattern.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Checks the two judgements on their own, without a server or an app: one looks at the answer's
// type alone, the other at the first bytes alone.
TEST(StreamPlaylist, TypesAndFirstBytes) {
  struct TypeCase {
    std::string_view type;
    bool playlist;
  };
  // The second row matches only if letter case is ignored and anything after the ";" is dropped.
  // Plain text, unnamed binary data and an empty type must be refused here, because they say
  // nothing about a playlist.
  const TypeCase types[] = {
      {"application/vnd.apple.mpegurl", true}, {"Application/X-MpegURL; charset=utf-8", true},
      {"audio/mpegurl", true},                 {"audio/x-mpegurl", true},
      {"text/plain", false},                   {"application/octet-stream", false},
      {"video/mp2t", false},                   {"", false},
  };
  for (const auto& c : types) EXPECT_EQ(app::is_stream_playlist_type(c.type), c.playlist) << c.type;
  struct BytesCase {
    std::string_view bytes;
    bool playlist;
  };
  // A UTF-8 byte order mark or blank lines may stand before the tag, but no other text may.
  // "#EXTM3" is one character short of the tag, so a body cut off there is not yet a playlist.
  const BytesCase bodies[] = {
      {"#EXTM3U\n#EXT-X-VERSION:3\n", true}, {"\xEF\xBB\xBF#EXTM3U\r\n", true}, {"\r\n\r\n#EXTM3U", true},
      {"#EXTM3", false},                     {"EXTM3U", false},                 {"<html>#EXTM3U", false},
      {"", false},
  };
  for (const auto& c : bodies) EXPECT_EQ(app::starts_as_stream_playlist(c.bytes), c.playlist) << c.bytes;
}

TEST(StreamPlaylist, APlaylistTypedIntoAddUrlGoesToTheVideoWindow) {
  const std::string playlist = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\npiece0.ts\n#EXT-X-ENDLIST\n";
  // The empty "types { }" drops nginx's mapping from extensions to types inside the location, so
  // default_type applies to each file there. That is how the same index.m3u8 is served as plain
  // text under /as-text/.
  fixture::NginxServer nginx({.server_extra = "location /as-text/ { types { } default_type text/plain; }\n"
                                              "location /typed/ { types { } default_type application/x-mpegurl; }\n"});
  for (const char* folder : {"hls", "as-text", "typed"}) fs::create_directories(nginx.root() / folder);
  fixture::write_text_file(nginx.root() / "hls" / "index.m3u8", playlist);
  fixture::write_text_file(nginx.root() / "as-text" / "index.m3u8", playlist);
  fixture::write_text_file(nginx.root() / "typed" / "live", playlist);
  // The body is 38 + 20,000 = 20,038 bytes without the tag at its start. Comparing it in full at
  // the end shows whether a download kept only the part that was read for judging.
  const std::string notes = "notes that only happen to end in m3u8\n" + std::string(20'000, 'n');
  fixture::write_text_file(nginx.root() / "as-text" / "notes.m3u8", notes);
  fixture::write_pattern_file(nginx.root() / "clip.mp4", 30'000);
  // One runtime serves the apps of all the cases. Each app gets only a pointer to it, so it has to
  // be declared outside the loop and outlive them.
  rt::Runtime runtime(rt::Runtime::Options{.workers = 2});
  struct Case {
    const char* name;
    std::string path;
    bool to_video;
  };
  const Case cases[] = {
      {"an .m3u8 served as a playlist", "/hls/index.m3u8", true},
      {"an .m3u8 served as text, a playlist inside", "/as-text/index.m3u8", true},
      {"a playlist's type without the extension", "/typed/live", true},
      {"an .m3u8 that is no playlist", "/as-text/notes.m3u8", false},
      {"a video file", "/clip.mp4", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app::AppStart start;
    start.runtime = &runtime;
    auto a = app::create_app(std::move(start));
    const fs::path folder = zdtest::root() / "stream-playlist";
    // Emptied for each case, so that a file left by an earlier run or case can't affect the name
    // or content of this one.
    fs::remove_all(folder);
    fs::create_directories(folder);
    a->default_folder = folder;
    a->settings.category_dirs.clear();
    const std::string address = nginx.url(c.path);
    app::take_added_address(*a, app::AddedAddress{.address = *url::Url::parse(address)});
    ASSERT_TRUE(a->slots->file_info);
    app::prepare_file_info(*a, *a->slots->file_info);
    bool moved = false;
    // The window must exist before the lambda uses it, so that is tested first. If it vanished
    // some other way, "moved" would stay false and a case that expects the video window would
    // fail.
    ASSERT_TRUE(zdtest::step_until(*a, [&] {
      if (!a->slots->file_info) return true;
      app::take_probe_outcome(*a, *a->slots->file_info);
      moved = app::playlist_to_video_window(*a);
      // "moved" has to be tested first: after a move the file-information slot is empty, and
      // reading its form would dereference nothing. For other answers the wait ends once the probe
      // has an outcome, whether good or bad.
      return moved || a->slots->file_info->form->outcome.has_value();
    }, 30s));
    EXPECT_EQ(moved, c.to_video);
    if (c.to_video) {
      // A move closes one window, opens the other with the typed address as its page, and adds
      // nothing to the list. There is no download to check, so the case ends here.
      EXPECT_FALSE(a->slots->file_info);
      ASSERT_TRUE(a->slots->video_dialog);
      EXPECT_EQ(a->slots->video_dialog->page, address);
      EXPECT_TRUE(a->items.empty());
      continue;
    }
    EXPECT_FALSE(a->slots->video_dialog);
    ASSERT_TRUE(a->slots->file_info);
    // Two layers: the wait above made sure that an outcome is there, and this asks whether it is a
    // success. Otherwise its error is printed.
    ASSERT_TRUE(a->slots->file_info->form->outcome->has_value()) << a->slots->file_info->form->outcome->error();
    // Downloaded whole, though the probe read the start of an .m3u8's body to judge it.
    app::FileInfoWindow window = std::move(*a->slots->file_info);
    // Moving the window's content out leaves the slot itself filled, so it is emptied explicitly
    // before the window is handed over to be finished.
    a->slots->file_info.reset();
    app::finish_file_info(*a, std::move(window), app::FileInfoChoice::start);
    ASSERT_EQ(a->items.size(), 1u);
    // The job goes away when the download ends in either way, so the item's status is checked
    // afterwards to tell success from failure.
    ASSERT_TRUE(zdtest::step_until(*a, [&] { return !a->items[0].job; }, 30s));
    const store::Item& item = a->items[0].item;
    ASSERT_EQ(item.status, store::DownloadStatus::complete) << item.error.value_or("");
    if (c.path == "/clip.mp4") {
      EXPECT_TRUE(fixture::file_matches_pattern(item.dest, 30'000));
    } else {
      EXPECT_EQ(fixture::read_text_file(item.dest), notes);
    }
  }
}

}  // namespace
