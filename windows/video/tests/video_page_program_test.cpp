// The real program on a private X server with Debian's yt-dlp and ffmpeg: the Tasks menu's
// "Download video from a page" opens the video window, yt-dlp looks up what nginx serves (a
// direct MP4 made by ffmpeg here, a page with two <video> elements), the formats table lists what
// it found, the chosen format, folder and file name are used, and Download fetches it; a
// playlist's ticked entries alone are added and downloaded, and the social media window lists
// the downloads from video pages. Checked on disk and in the list file.
#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/child_process.h"
#include "testing/nginx.h"
#include "testing/ui_driver.h"
#include "tools/registry/registry.h"
#include "testing/program_test.h"
#include "testing/program_window.h"
#include "testing/window_test.h"
#include "ui/tests/x_window_test.h"

namespace {

using namespace fixture::program_names;

constexpr std::string_view kTitle = fixture::kMainTitle;
constexpr const char* kMenu = "zarodownload menu 0";
constexpr const char* kVideoTitle = "Download video from a page";

void make_clip(const fs::path& file, int seconds) {
  const std::string cmd = fmt::format(
      "/usr/bin/ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=duration={0}:size=160x120:rate=10 "
      "-f lavfi -i sine=duration={0} -c:v libx264 -preset ultrafast -c:a aac -shortest '{1}'",
      seconds, file.string());
  ASSERT_EQ(std::system(cmd.c_str()), 0);
}

class VideoPageProgram : public fixture::ProgramTest {
 protected:
  VideoPageProgram() : ProgramTest("video-page-program", ZD_PROGRAM) {}
  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    out_ = dir_ / "videos";
    fs::create_directories(out_);
    // The program's tools folder (under its data folder, this test's) names Debian's programs.
    const auto tools = tools::tools_folder().value();
    ASSERT_TRUE(tools::register_program(tools, tools::ToolKind::YtDlp, "/usr/bin/yt-dlp"));
    ASSERT_TRUE(tools::register_program(tools, tools::ToolKind::Ffmpeg, "/usr/bin/ffmpeg"));
    nginx_.emplace(fixture::NginxServer::Options{.server_extra = "access_log " + (dir_ / "access.log").string() + ";"});
    make_clip(nginx_->root() / "clip.mp4", 3);
    make_clip(nginx_->root() / "second.mp4", 2);
    make_clip(nginx_->root() / "third.mp4", 2);
    fixture::write_text_file(nginx_->root() / "show.html",
                             "<!DOCTYPE html><html><head><title>Three clips: take 1/2</title></head><body>"
                             "<video src=\"clip.mp4\"></video><video src=\"second.mp4\"></video>"
                             "<video src=\"third.mp4\"></video></body></html>");
    // One video with two subtitle tracks, and a page with no video at all.
    fixture::write_text_file(nginx_->root() / "en.vtt", "WEBVTT\n\n00:00:00.000 --> 00:00:01.500\nHello there\n");
    fixture::write_text_file(nginx_->root() / "ar.vtt", "WEBVTT\n\n00:00:00.000 --> 00:00:01.500\nمرحبا\n");
    fixture::write_text_file(nginx_->root() / "talk.html",
                             "<!DOCTYPE html><html><head><title>Subtitled talk</title></head><body>"
                             "<video controls><source src=\"clip.mp4\" type=\"video/mp4\">"
                             "<track kind=\"subtitles\" src=\"en.vtt\" srclang=\"en\" label=\"English\">"
                             "<track kind=\"subtitles\" src=\"ar.vtt\" srclang=\"ar\" label=\"Arabic\">"
                             "</video></body></html>");
    fixture::write_text_file(nginx_->root() / "plain.html",
                             "<!DOCTYPE html><html><head><title>Opening hours</title></head><body>"
                             "<p>Open from nine to five.</p></body></html>");
  }
  void TearDown() override {
    stop();
    nginx_.reset();
    ProgramTest::TearDown();
  }

  // A second start of the program asks the running one for a screen.
  std::optional<UiWindow> show(const std::string& screen) {
    if (program_.start_again({"-show", screen}) != 0) return std::nullopt;
    return driver().wait_for_window(kVideoTitle);
  }

  // Starts the program with these settings and opens the video window from the Tasks menu.
  std::optional<UiWindow> open(const Json& settings, bool from_menu = true) {
    Json all = settings;
    all["show_start_dialog"] = false;
    all["queue_panel_later"] = false;
    write_list(all);
    main_ = start();
    if (!main_ || !from_menu) return main_;
    return open_from_menu();
  }
  // The video window from the main window's Tasks menu.
  std::optional<UiWindow> open_from_menu() {
    const auto tasks = driver().wait_for_node(*main_, NodeRole::menubar_item, "Tasks");
    if (!tasks || !driver().press(*main_, *tasks)) return std::nullopt;
    const auto menu = driver().wait_for_window(kMenu);
    if (!menu) return std::nullopt;
    const auto item = driver().wait_for_node(*menu, NodeRole::menu_item, "Download video from a page...");
    if (!item || !driver().press(*menu, *item)) return std::nullopt;
    return driver().wait_for_window(kVideoTitle);
  }

  bool set(const UiWindow& w, NodeRole role, std::string_view name, const std::string& value) {
    const auto n = driver().wait_for_node(w, role, name);
    return n && driver().set_value(w, *n, value) &&
           driver().wait_for_node(w, role, name, [&](const UiNode& x) { return x.value == value; }).has_value();
  }
  bool press(const UiWindow& w, NodeRole role, std::string_view name) {
    const auto n = driver().wait_for_node(
        w, role, name, [](const UiNode& x) { return x.enabled; }, 120s);
    return n && driver().press(w, *n);
  }
  // The rows of the list named `list` once it has at least `count`, in their order.
  std::vector<UiNode> rows(const UiWindow& w, std::size_t count) {
    std::vector<UiNode> out;
    (void)wait_until(
        [&] {
          out.clear();
          for (const UiNode& n : driver().nodes(w))
            if (n.role == NodeRole::list_option) out.push_back(n);
          return out.size() >= count;
        },
        120s);
    return out;
  }
  bool closed(const char* title) {
    return wait_until(
        [&] {
          for (const UiWindow& o : driver().windows())
            if (o.title == title) return false;
          return true;
        },
        30s);
  }
  // A screenshot two frames after the nodes were read, so that what they say has reached the screen.
  bool shot(const UiWindow& w, const std::string& name) {
    const auto frames = [&] { return driver().frames_of(w.title); };
    const std::uint64_t seen = frames();
    (void)wait_until([&] { return frames() >= seen + 2; }, 10s);
    fs::create_directories(ZD_VIDEO_ARTEFACTS);
    return driver().screenshot(w, fs::path(ZD_VIDEO_ARTEFACTS) / name);
  }
  // The list file's items once `done` holds for them.
  template <class F>
  Json saved_items(F done) {
    Json items;
    (void)wait_until(
        [&] {
          const Json saved = saved_list();
          if (!saved.is_object() || !saved.contains("items")) return false;
          items = saved["items"];
          return done(items);
        },
        120s);
    return items;
  }

  std::optional<fixture::NginxServer> nginx_;
  std::optional<UiWindow> main_;
  fs::path out_;
};

TEST_F(VideoPageProgram, AChosenFormatIsDownloadedUnderTheGivenName) {
  const auto w = open(Json::object());
  ASSERT_TRUE(w) << log();
  EXPECT_FALSE(driver().find_node(*w, NodeRole::button, "Download Now")->enabled);
  ASSERT_TRUE(set(*w, NodeRole::edit, "Page address", "  " + nginx_->url("/clip.mp4") + " "));
  ASSERT_TRUE(press(*w, NodeRole::button, "Look up")) << log();
  const std::vector<UiNode> formats = rows(*w, 1);
  ASSERT_FALSE(formats.empty()) << log();
  // The address was trimmed; the title is the clip's and a file name was proposed.
  EXPECT_TRUE(driver().wait_for_node(*w, NodeRole::edit, "Page address",
                                     [&](const UiNode& n) { return n.value == nginx_->url("/clip.mp4"); }));
  EXPECT_TRUE(driver().wait_for_node(*w, NodeRole::edit, "File name",
                                     [](const UiNode& n) { return n.value.ends_with(".mp4"); }));
  // The last row with a picture (the audio rows follow them).
  std::optional<UiNode> picked;
  std::string names;
  for (const UiNode& f : formats) {
    names += f.name + "; ";
    if (f.name.find("Audio") == std::string::npos) picked = f;
  }
  ASSERT_TRUE(picked) << names;
  ASSERT_TRUE(driver().press(*w, *picked));
  EXPECT_TRUE(driver().wait_for_node(*w, NodeRole::list_option, picked->name,
                                     [](const UiNode& n) { return n.selected.value_or(false); }));
  EXPECT_TRUE(shot(*w, "video-page-formats.png"));
  ASSERT_TRUE(set(*w, NodeRole::edit, "Save to", out_.string()));
  ASSERT_TRUE(set(*w, NodeRole::edit, "File name", "my clip.mp4"));
  ASSERT_TRUE(press(*w, NodeRole::button, "Download Now"));
  ASSERT_TRUE(closed(kVideoTitle)) << log();

  const Json items =
      saved_items([](const Json& items) { return items.size() == 1 && items[0].value("status", "") == "Complete"; });
  ASSERT_EQ(items.size(), 1u) << saved_list().dump() << log();
  EXPECT_EQ(items[0]["status"], "Complete") << items.dump() << log();
  EXPECT_EQ(items[0]["category"], "Video");
  EXPECT_EQ(fs::path(items[0]["dest"].get<std::string>()), out_ / "my clip.mp4");
  ASSERT_TRUE(items[0]["video"].is_object());
  EXPECT_FALSE(items[0]["video"]["selector"].get<std::string>().empty());
  EXPECT_EQ(items[0]["log"][0][1], "Added from a page (yt-dlp)") << items[0]["log"].dump();
  EXPECT_TRUE(fs::exists(out_ / "my clip.mp4"));
  EXPECT_GT(fs::file_size(out_ / "my clip.mp4"), 1000u);
  EXPECT_NE(fixture::read_text_file(dir_ / "access.log").find("GET /clip.mp4"), std::string::npos);

  // The social media window from the Tasks menu lists it among the recent downloads from video
  // pages and tells the site of a typed link (nothing is analysed: that would leave the machine).
  const auto tasks = driver().wait_for_node(*main_, NodeRole::menubar_item, "Tasks");
  ASSERT_TRUE(tasks && driver().press(*main_, *tasks));
  const auto menu = driver().wait_for_window(kMenu);
  ASSERT_TRUE(menu);
  const auto item = driver().wait_for_node(*menu, NodeRole::menu_item, "Social media downloader...");
  ASSERT_TRUE(item && driver().press(*menu, *item));
  const auto social = driver().wait_for_window("Social media downloader");
  ASSERT_TRUE(social) << log();
  EXPECT_TRUE(driver().wait_for_node(*social, NodeRole::text, "Paste a Facebook, Instagram, TikTok or YouTube link."));
  EXPECT_TRUE(driver().wait_for_node(*social, NodeRole::text, "my clip.mp4"));
  EXPECT_TRUE(driver().wait_for_node(*social, NodeRole::text, "Complete"));
  ASSERT_TRUE(set(*social, NodeRole::edit, "Link", "https://www.tiktok.com/@someone/video/123"));
  EXPECT_TRUE(driver().wait_for_node(*social, NodeRole::text, "TikTok link detected"));
  EXPECT_TRUE(shot(*social, "social-window-program.png"));
  ASSERT_TRUE(driver().send_key(*social, "Escape"));
  EXPECT_TRUE(closed("Social media downloader"));
}

TEST_F(VideoPageProgram, OnlyTheTickedEntriesOfAPlaylistAreAdded) {
  const auto w = open(Json::object());
  ASSERT_TRUE(w) << log();
  ASSERT_TRUE(set(*w, NodeRole::edit, "Page address", nginx_->url("/show.html")));
  ASSERT_TRUE(press(*w, NodeRole::button, "Look up")) << log();
  std::vector<UiNode> entries = rows(*w, 3);
  ASSERT_EQ(entries.size(), 3u) << log();
  ASSERT_TRUE(driver().wait_for_node(*w, NodeRole::text, "3 of 3 chosen")) << log();
  // Select none, then tick the first and the third.
  ASSERT_TRUE(press(*w, NodeRole::button, "Select none"));
  ASSERT_TRUE(driver().wait_for_node(*w, NodeRole::text, "0 of 3 chosen"));
  EXPECT_FALSE(driver().find_node(*w, NodeRole::button, "Download Now")->enabled);
  // Pressing a row's node flips its check mark: the first and the third are ticked.
  entries = rows(*w, 3);
  ASSERT_TRUE(driver().press(*w, entries[0]));
  ASSERT_TRUE(driver().wait_for_node(*w, NodeRole::text, "1 of 3 chosen"));
  ASSERT_TRUE(driver().press(*w, entries[2]));
  ASSERT_TRUE(driver().wait_for_node(*w, NodeRole::text, "2 of 3 chosen"));
  // The default preset: the page's videos have no known height, and are downloaded all the same.
  EXPECT_TRUE(driver().wait_for_node(*w, NodeRole::combo_box, "Quality",
                                     [](const UiNode& n) { return n.value == "Up to 1080p"; }));
  EXPECT_TRUE(shot(*w, "video-page-playlist.png"));
  ASSERT_TRUE(set(*w, NodeRole::edit, "Save to", out_.string()));
  ASSERT_TRUE(press(*w, NodeRole::button, "Download Now"));
  ASSERT_TRUE(closed(kVideoTitle)) << log();

  const Json items = saved_items([](const Json& items) {
    if (items.size() != 2) return false;
    for (const Json& i : items)
      if (i.value("status", "") != "Complete") return false;
    return true;
  });
  ASSERT_EQ(items.size(), 2u) << saved_list().dump() << log();
  const fs::path list = out_ / "Three clips_ take 1_2";
  std::vector<std::string> pages;
  for (const Json& item : items) {
    EXPECT_EQ(item["status"], "Complete") << item.dump() << log();
    EXPECT_EQ(item["video"]["selector"], "bv*[height<=?1080]+ba/b[height<=?1080]");
    EXPECT_EQ(item["log"][0][1], "Added from a playlist (yt-dlp)");
    // Together in a folder named after the playlist, its title made a safe file name.
    const fs::path dest = item["dest"].get<std::string>();
    EXPECT_EQ(dest.parent_path(), list);
    EXPECT_TRUE(fs::exists(dest)) << dest;
    pages.push_back(dest.filename().string());
  }
  // Each entry is named from its title: the first and the third of the page.
  EXPECT_EQ(pages, (std::vector<std::string>{"Three clips_ take 1_2 (1).mp4", "Three clips_ take 1_2 (3).mp4"}));
  // Each is its own video, byte for byte (the page's videos are served as they are), and the
  // second one was never fetched.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(fixture::read_text_file(list / "Three clips_ take 1_2 (1).mp4"),
            fixture::read_text_file(nginx_->root() / "clip.mp4"));
  EXPECT_EQ(fixture::read_text_file(list / "Three clips_ take 1_2 (3).mp4"),
            fixture::read_text_file(nginx_->root() / "third.mp4"));
  EXPECT_EQ(std::distance(fs::directory_iterator(out_), fs::directory_iterator()), 1) << "nothing loose beside it";
  const std::string access = fixture::read_text_file(dir_ / "access.log");
  EXPECT_NE(access.find("GET /third.mp4"), std::string::npos) << access;
  EXPECT_EQ(access.find("GET /second.mp4"), std::string::npos) << access;
}

// The window opened without a page offers the address on the clipboard as it opens: each of two
// addresses put there in turn (by xclip, another program) is the one offered.
TEST_F(VideoPageProgram, TheWindowOffersTheAddressOnTheClipboardWhenItOpens) {
  if (!fs::exists("/usr/bin/xclip")) GTEST_SKIP() << "xclip is not installed (package xclip)";
  ASSERT_TRUE(open(Json::object(), false)) << log();
  for (const std::string address : {nginx_->url("/clip.mp4"), std::string("https://example.org/talk?id=7")}) {
    SCOPED_TRACE(address);
    ASSERT_EQ(fixture::run_child({"/usr/bin/xclip", "-selection", "clipboard"}, dir_ / "xclip.log", address), 0);
    ASSERT_TRUE(wait_until(
        [&] {
          return fixture::run_child({"/usr/bin/xclip", "-o", "-selection", "clipboard"}, dir_ / "xclip-out.log", "") ==
                     0 &&
                 fixture::read_text_file(dir_ / "xclip-out.log") == address;
        },
        30s));
    const auto w = open_from_menu();
    ASSERT_TRUE(w) << log();
    const auto box = driver().wait_for_node(*w, NodeRole::edit, "Page address",
                                            [&](const UiNode& n) { return n.value == address; });
    EXPECT_TRUE(box) << driver().value(*w, NodeRole::edit, "Page address").value_or("?");
    ASSERT_TRUE(press(*w, NodeRole::button, "Cancel"));
    ASSERT_TRUE(closed(kVideoTitle));
  }
}

// A page with one video and two subtitle tracks: the Subtitles list offers both and "All the
// uploader's"; the chosen one is fetched beside the video and the other is not. Then a page
// without a video: the window says so, nothing can be downloaded and the list stays as it was.
TEST_F(VideoPageProgram, TheChosenSubtitlesLandBesideTheVideoAndAPageWithoutOneSaysSo) {
  auto w = open(Json::object());
  ASSERT_TRUE(w) << log();
  ASSERT_TRUE(set(*w, NodeRole::edit, "Page address", nginx_->url("/talk.html")));
  ASSERT_TRUE(press(*w, NodeRole::button, "Look up")) << log();
  ASSERT_FALSE(rows(*w, 1).empty()) << log();
  const auto subtitles = driver().wait_for_node(
      *w, NodeRole::combo_box, "Subtitles", [](const UiNode& n) { return n.enabled; }, 60s);
  ASSERT_TRUE(subtitles) << log();
  EXPECT_EQ(subtitles->value, "None");
  // The list's items, read from its open popup: the codes stand as names (the page gives none).
  ASSERT_TRUE(driver().act(*w, *subtitles, widgets::NodeAction::expand));
  std::vector<std::string> items;
  std::optional<UiWindow> popup;
  (void)wait_until(
      [&] {
        for (const UiWindow& o : driver().windows()) {
          if (o.title == kTitle || o.title == kVideoTitle) continue;
          items.clear();
          for (const UiNode& n : driver().nodes(o))
            if (n.role == NodeRole::list_option) items.push_back(n.name);
          if (items.size() >= 4) {
            popup = o;
            break;
          }
        }
        return popup.has_value();
      },
      30s);
  EXPECT_EQ(items, (std::vector<std::string>{"None", "All the uploader's", "ar", "en"}));
  if (popup) {
    EXPECT_TRUE(shot(*popup, "video-page-subtitles-list-en.png"));
  }
  ASSERT_TRUE(driver().act(*w, *subtitles, widgets::NodeAction::collapse));
  ASSERT_TRUE(set(*w, NodeRole::combo_box, "Subtitles", "en")) << log();
  EXPECT_TRUE(shot(*w, "video-page-subtitles-en.png"));
  ASSERT_TRUE(set(*w, NodeRole::edit, "Save to", out_.string()));
  ASSERT_TRUE(set(*w, NodeRole::edit, "File name", "talk.mp4"));
  ASSERT_TRUE(press(*w, NodeRole::button, "Download Now"));
  ASSERT_TRUE(closed(kVideoTitle)) << log();

  const Json items_saved =
      saved_items([](const Json& items) { return items.size() == 1 && items[0].value("status", "") == "Complete"; });
  ASSERT_EQ(items_saved.size(), 1u) << saved_list().dump() << log();
  EXPECT_EQ(items_saved[0]["status"], "Complete") << items_saved.dump() << log();
  EXPECT_EQ(items_saved[0]["video"]["subs"]["langs"], Json::array({"en"})) << items_saved.dump();
  EXPECT_TRUE(fs::exists(out_ / "talk.mp4"));
  // ffmpeg is there, so the track comes as SubRip under the video's name and its language.
  EXPECT_NE(fixture::read_text_file(out_ / "talk.en.srt").find("Hello there"), std::string::npos)
      << ::testing::PrintToString(std::vector<fs::path>(fs::directory_iterator(out_), fs::directory_iterator()));
  EXPECT_FALSE(fs::exists(out_ / "talk.ar.srt"));
  // nginx logs a request once it has answered it: wait for the line.
  const auto logged = [&](std::string_view request) {
    return wait_until(
        [&] { return fixture::read_text_file(dir_ / "access.log").find(request) != std::string::npos; }, 30s);
  };
  EXPECT_TRUE(logged("GET /en.vtt")) << fixture::read_text_file(dir_ / "access.log");
  EXPECT_EQ(fixture::read_text_file(dir_ / "access.log").find("GET /ar.vtt"), std::string::npos);

  // A page yt-dlp finds no video on.
  w = open_from_menu();
  ASSERT_TRUE(w) << log();
  ASSERT_TRUE(set(*w, NodeRole::edit, "Page address", nginx_->url("/plain.html")));
  ASSERT_TRUE(press(*w, NodeRole::button, "Look up")) << log();
  EXPECT_TRUE(driver().wait_for_node(
      *w, NodeRole::text, "No video found on this page. Play the video, then use the Download video button over it.",
      {}, 60s))
      << log();
  EXPECT_TRUE(shot(*w, "video-page-no-video.png"));
  EXPECT_TRUE(rows(*w, 0).empty());
  EXPECT_FALSE(driver().find_node(*w, NodeRole::button, "Download Now")->enabled);
  EXPECT_FALSE(driver().find_node(*w, NodeRole::button, "Later")->enabled);
  ASSERT_TRUE(press(*w, NodeRole::button, "Cancel"));
  ASSERT_TRUE(closed(kVideoTitle));
  EXPECT_TRUE(logged("GET /plain.html"));
  stop();
  EXPECT_EQ(saved_list()["items"].size(), 1u) << saved_list().dump();
}

// The built-in sample pages: a talk with subtitles, and a playlist with a private entry whose
// argument picks the quality preset, its entries listed by title and the ticked ones added.
TEST_F(VideoPageProgram, SamplePagesOpenAsIfLookedUp) {
  constexpr const char* kCourse[] = {"Segmented downloads, explained", "Resuming a broken download",
                                     "Torrents and magnet links",      "A private video",
                                     "Queues and the scheduler",       "Video pages and subtitles"};
  ASSERT_TRUE(open(Json::object(), false)) << log();
  auto w = show("video-subs");
  ASSERT_TRUE(w) << log() << fixture::read_text_file(dir_ / "second.log");
  // The talk's heights and its sound, with the conversions ffmpeg adds after them.
  std::string names;
  for (const UiNode& r : rows(*w, 3)) names += r.name + "; ";
  EXPECT_NE(names.find("1080"), std::string::npos) << names;
  EXPECT_NE(names.find("360"), std::string::npos) << names;
  EXPECT_TRUE(
      driver().wait_for_node(*w, NodeRole::text, "A conference talk about download managers, recorded in Lisbon"));
  EXPECT_TRUE(driver().wait_for_node(*w, NodeRole::edit, "Page address",
                                     [](const UiNode& n) { return n.value == "https://example.com/talk"; }));
  EXPECT_TRUE(shot(*w, "video-page-sample-talk.png"));
  // "Later" on the 360p row: the new download waits in the list with that format's size.
  std::optional<UiNode> row360;
  for (const UiNode& r : rows(*w, 3))
    if (r.name.find("360") != std::string::npos) row360 = r;
  ASSERT_TRUE(row360) << names;
  ASSERT_TRUE(driver().press(*w, *row360));
  ASSERT_TRUE(driver().wait_for_node(*w, NodeRole::list_option, row360->name,
                                     [](const UiNode& n) { return n.selected.value_or(false); }));
  ASSERT_TRUE(set(*w, NodeRole::edit, "Save to", out_.string()));
  ASSERT_TRUE(press(*w, NodeRole::button, "Later"));
  ASSERT_TRUE(closed(kVideoTitle)) << log();
  const Json waiting = saved_items([](const Json& items) { return items.size() == 1; });
  ASSERT_EQ(waiting.size(), 1u) << saved_list().dump() << log();
  EXPECT_EQ(waiting[0].value("size", std::uint64_t{0}), 61'000'000u) << waiting.dump();
  EXPECT_EQ(waiting[0].value("status", ""), "Queued") << waiting.dump();
  EXPECT_EQ(waiting[0]["video"]["selector"], "bv*[height=360]+ba/b[height=360]") << waiting.dump();

  for (const auto& [argument, preset] :
       std::vector<std::pair<std::string, std::string>>{{"0", "Best quality"}, {"99", "Up to 1080p"}}) {
    w = show("video-playlist:" + argument);
    ASSERT_TRUE(w) << log();
    const std::vector<UiNode> entries = rows(*w, 6);
    ASSERT_EQ(entries.size(), 6u);
    for (std::size_t i = 0; i < entries.size(); ++i)
      EXPECT_NE(entries[i].name.find(kCourse[i]), std::string::npos) << entries[i].name;
    EXPECT_FALSE(entries[3].enabled) << "the private video";
    EXPECT_TRUE(driver().wait_for_node(*w, NodeRole::text, "5 of 6 chosen"));
    EXPECT_TRUE(driver().wait_for_node(*w, NodeRole::combo_box, "Quality", [&](const UiNode& n) {
      return n.value == preset;
    })) << argument;
    if (argument != "0") {
      ASSERT_TRUE(press(*w, NodeRole::button, "Cancel"));
      ASSERT_TRUE(closed(kVideoTitle));
      continue;
    }
    // The first and the fifth entries alone, kept for later: their addresses are on a reserved
    // domain, so they are added and never started (nothing may leave the machine).
    ASSERT_TRUE(press(*w, NodeRole::button, "Select none"));
    ASSERT_TRUE(driver().wait_for_node(*w, NodeRole::text, "0 of 6 chosen"));
    ASSERT_TRUE(driver().press(*w, entries[0]));
    ASSERT_TRUE(driver().wait_for_node(*w, NodeRole::text, "1 of 6 chosen"));
    ASSERT_TRUE(driver().press(*w, entries[4]));
    ASSERT_TRUE(driver().wait_for_node(*w, NodeRole::text, "2 of 6 chosen"));
    ASSERT_TRUE(set(*w, NodeRole::edit, "Save to", out_.string()));
    ASSERT_TRUE(press(*w, NodeRole::button, "Later"));
    ASSERT_TRUE(closed(kVideoTitle)) << log();
    const Json added = saved_items([](const Json& items) { return items.size() == 3; });
    ASSERT_EQ(added.size(), 3u) << saved_list().dump() << log();
    std::vector<std::pair<std::string, fs::path>> listed;
    for (std::size_t i = 1; i < added.size(); ++i) {
      listed.emplace_back(added[i]["url"].get<std::string>(), added[i]["dest"].get<std::string>());
      EXPECT_EQ(added[i].value("status", ""), "Queued") << added.dump();
      EXPECT_EQ(added[i]["video"]["selector"], "bv*+ba/b") << added.dump();
    }
    EXPECT_EQ(listed, (std::vector<std::pair<std::string, fs::path>>{
                          {"https://example.com/playlist/1",
                           out_ / "Download managers, a course" / "Segmented downloads, explained.mp4"},
                          {"https://example.com/playlist/5",
                           out_ / "Download managers, a course" / "Queues and the scheduler.mp4"}}));
  }
  // None of them was started, up to the program's end.
  stop();
  const Json saved = saved_list();  // kept: a loop over a member of the temporary would read freed memory
  for (const Json& item : saved["items"]) EXPECT_EQ(item.value("status", ""), "Queued") << item.dump();
}

// The real program's window, light and dark, with a looked-up video and a looked-up list, for a
// reader to look at (no translation ships yet: the other scripts are shot in the window test).
class VideoPageLooks : public VideoPageProgram, public testing::WithParamInterface<fixture::WindowLook> {};

// A looked-up video in the light theme, a looked-up list in the dark one.
TEST_P(VideoPageLooks, Screenshots) {
  const bool dark = GetParam().dark;
  const auto w = open(fixture::look_settings(GetParam()));
  ASSERT_TRUE(w) << log();
  std::optional<UiNode> box;
  for (const UiNode& n : driver().nodes(*w))
    if (n.role == NodeRole::edit && !box) box = n;
  ASSERT_TRUE(box);
  ASSERT_TRUE(driver().set_value(*w, *box, nginx_->url(dark ? "/show.html" : "/clip.mp4")));
  std::optional<UiNode> look;
  (void)wait_until(
      [&] {
        for (const UiNode& n : driver().nodes(*w))
          if (n.role == NodeRole::button && n.enabled && n.is_default) look = n;
        return look.has_value();
      },
      30s);
  ASSERT_TRUE(look);
  ASSERT_TRUE(driver().press(*w, *look));
  ASSERT_FALSE(rows(*w, dark ? 3 : 1).empty()) << log();
  EXPECT_TRUE(shot(*w, GetParam().file_name("video-page")));
}

INSTANTIATE_TEST_SUITE_P(Looks, VideoPageLooks, testing::ValuesIn(fixture::looks({"en"})), fixture::look_name);

}  // namespace
