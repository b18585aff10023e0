// The video window in a small main window under a private X server, with sample translations and
// answers made here (no yt-dlp runs): the formats of one video and a playlist's entries drawn,
// chosen and ticked through the test driver in English, Arabic and Japanese, light and dark; the
// file name follows the chosen format, a subtitle track is chosen and put into the video, Cancel
// closes. The gallery window over Debian's gallery-dl
// and pages nginx serves: the address checked as typed, a folder that is not there asked about,
// the download added with its file limit. Screenshots go to the artefacts folder.
#include <gtest/gtest.h>

#include "testing/scoped_env.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testing/painted_order.h"
#include "testing/framed.h"
#include "testing/ui_tasks.h"
#include "app/actions/action_window.h"
#include "app/actions/run_action.h"
#include "app/adding/file_info_ops.h"
#include "app/app.h"
#include "app/slots/window_slots.h"
#include "texts/ui_language.h"
#include "store/category_model.h"
#include "store/new_item.h"
#include "testing/ui_driver.h"
#include "ui/renderer/start_loop.h"
#include "ui/text/style_shapers.h"
#include "ui/text/ui_translation.h"
#include "ui/theme/apply_theme.h"
#include "ui/theme/current_theme.h"
#include "ui/theme/theme_selection.h"
#include "testing/window_test.h"
#include "ui/tests/x_window_test.h"
#include "ui/window/window_options.h"
#include "ui/window/window_shell.h"
#include "texts/number_texts.h"
#include "i18n/placeholders.h"
#include "windows/video/video_page_window.h"
#include "windows/video/gallery_window.h"
#include "windows/video/social_window.h"
#include "testing/child_process.h"
#include "testing/hand.h"
#include "testing/openbox.h"
#include "testing/nginx.h"
#include "testing/proxy_servers.h"
#include "app/network/push_network.h"
#include "app/tests/manual_proxy.h"
#include "core/runtime.h"
#include "tools/install/installers.h"
#include "tools/install/sources.h"
#include "tools/registry/registry.h"

namespace {

using namespace fixture::ui_names;

constexpr auto kDeadline = 20s;

// Sample translations in each script (no translation ships with the program yet).
constexpr std::string_view kArabic =
    "@id\tlanguage.name\tالعربية\n"
    "\tDownload a gallery\tتنزيل معرض صور\n"
    "\tSocial media downloader\tتنزيل من مواقع التواصل\n"
    "\tLink\tالرابط\n"
    "\tPaste\tلصق\n"
    "\tAnalyze\tتحليل\n"
    "\tDetected\tمكتشف\n"
    "\tSupported\tمدعوم\n"
    "\t{platform} link detected\tتم اكتشاف رابط {platform}\n"
    "\tQuality and format\tالجودة والصيغة\n"
    "\tDownload\tتنزيل\n"
    "\tRecent social downloads\tآخر التنزيلات من مواقع التواصل\n"
    "\tDuration {duration}\tالمدة {duration}\n"
    "\tFiles at most\tأقصى عدد للملفات\n"
    "\tgallery-dl can download this gallery's files.\tيستطيع gallery-dl تنزيل ملفات هذا المعرض.\n"
    "\tEmpty: all of them. On most sites the newest come first.\tفارغ: كلها. في أغلب المواقع يأتي الأحدث أولاً.\n"
    "\tDownload video from a page\tتنزيل فيديو من صفحة\n"
    "\tPage address\tعنوان الصفحة\n"
    "\tLook up\tبحث\n"
    "\tQuality\tالجودة\n"
    "\tSave to\tحفظ في\n"
    "\tFile name\tاسم الملف\n"
    "\tSubtitles\tالترجمات\n"
    "\tNone\tلا شيء\n"
    "\tPut them into the video\tضمّها إلى الفيديو\n"
    "\tDownload Now\tنزّل الآن\n"
    "\tLater\tلاحقًا\n"
    "\tCancel\tإلغاء\n"
    "\tVideos\tمقاطع الفيديو\n"
    "\tSelect all\tتحديد الكل\n"
    "\tSelect none\tإلغاء التحديد\n"
    "\tsize unknown\tالحجم غير معروف\n"
    "\t{n} of {total} chosen\t{n} من {total} مختارة\n"
    "\tUp to {height}p\tحتى {height}p\n";
constexpr std::string_view kJapanese =
    "@id\tlanguage.name\t日本語\n"
    "\tDownload a gallery\tギャラリーをダウンロード\n"
    "\tSocial media downloader\tSNS ダウンローダー\n"
    "\tLink\tリンク\n"
    "\tPaste\t貼り付け\n"
    "\tAnalyze\t解析\n"
    "\tDetected\t検出\n"
    "\tSupported\t対応\n"
    "\t{platform} link detected\t{platform} のリンクを検出しました\n"
    "\tQuality and format\t画質と形式\n"
    "\tDownload\tダウンロード\n"
    "\tRecent social downloads\t最近のダウンロード\n"
    "\tDuration {duration}\t長さ {duration}\n"
    "\tFiles at most\t最大ファイル数\n"
    "\tgallery-dl can download this gallery's files.\tgallery-dl はこのギャラリーのファイルをダウンロードできます。\n"
    "\tEmpty: all of them. On most sites the newest come first.\t空欄: すべて。多くのサイトでは新しいものが先です。\n"
    "\tDownload video from a page\tページから動画をダウンロード\n"
    "\tPage address\tページのアドレス\n"
    "\tLook up\t調べる\n"
    "\tQuality\t画質\n"
    "\tSave to\t保存先\n"
    "\tFile name\tファイル名\n"
    "\tSubtitles\t字幕\n"
    "\tNone\tなし\n"
    "\tPut them into the video\t動画に埋め込む\n"
    "\tDownload Now\t今すぐダウンロード\n"
    "\tLater\t後で\n"
    "\tCancel\tキャンセル\n"
    "\tVideos\t動画\n"
    "\tSelect all\tすべて選択\n"
    "\tSelect none\t選択解除\n"
    "\tsize unknown\tサイズ不明\n"
    "\t{n} of {total} chosen\t{total} 件中 {n} 件を選択\n"
    "\tUp to {height}p\t最大 {height}p\n";

// Installed when the tests start (fixture::SampleLanguages).
const fixture::SampleLanguages kSamples({{"ar", kArabic}, {"ja", kJapanese}});

void use_language(const char* code) { fixture::use_language(code); }

videodlg::VideoDialog sample_dialog(const fs::path& folder, bool playlist) {
  videodlg::VideoDialog d = videodlg::blank_video_dialog(folder, {}, {});
  d.tools = videodlg::ToolsSeen{.ytdlp = fs::path("/usr/bin/yt-dlp"), .ffmpeg = true};
  d.address = playlist ? "https://videos.example/list" : "https://videos.example/watch";
  d.looked_up_address = d.address;
  if (playlist) {
    d.playlist = videodlg::new_playlist_part(4, "/usr/bin/yt-dlp", d.address, {}, "Holiday clips");
    auto& p = *d.playlist;
    p.entries = {{.duration = 65, .address = "https://videos.example/1", .title = "Beach at dawn", .index = 1},
                 {.duration = 3725, .address = "https://videos.example/2", .title = "مقطع عربي طويل", .index = 2},
                 {.address = "https://videos.example/3", .title = "Private clip", .index = 3, .unavailable = true},
                 {.duration = 9, .address = "https://videos.example/4", .title = "山の朝", .index = 4}};
    p.checked = {true, true, false, true};
    p.chosen = 3;
    return d;
  }
  video::VideoInfo info;
  info.title = "Sunset: a timelapse";
  info.formats = {
      {.format_id = "18", .ext = "mp4", .height = 360, .size = 1'200'000, .has_video = true, .has_audio = true},
      {.format_id = "22", .ext = "mp4", .height = 720, .size = 5'400'000, .has_video = true, .has_audio = true},
      {.format_id = "140", .ext = "m4a", .size = 800'000, .has_video = false, .has_audio = true}};
  info.subtitles = {{"ar", "العربية"}, {"en", "English"}, {"ja", "日本語"}};
  videodlg::apply_lookup_result(d, info, "en");
  return d;
}

bool wait_for(const std::function<bool()>& done) { return fixture::wait_until(done, kDeadline); }

using VideoHost = fixture::WindowScript<app::App>;

class VideoWindowTest : public zdtest::XWindowTest<> {
 protected:
  VideoWindowTest() : XWindowTest("video-window", true) {}
  void SetUp() override {
    XWindowTest::SetUp();
    if (IsSkipped()) return;
    path_.emplace(dir_);
  }
  std::optional<fixture::EmptyPath> path_;  // no program of the computer's is found
  // The helpers' releases at nginx's addresses, and `system` (made empty) for packaged programs.
  static tools_install::ReleaseSources release_sources(const fixture::NginxServer& nginx, const fs::path& system) {
    fs::create_directories(system);
    tools_install::ReleaseSources sources;
    sources.ytdlp_latest = nginx.url("/ytdlp/latest");
    sources.ffmpeg_releases = nginx.url("/ffmpeg/releases");
    sources.gallery_dl_latest = nginx.url("/gallery-dl/latest");
    sources.system_programs = system;
    return sources;
  }
  // The main window running the video, gallery and social windows as its dialog pass does, in the
  // language and theme the script sets (English and light to begin with, and after). `top`: the
  // main window's top; a tall dialog centred over it must stay on the screen.
  void run(const std::function<void(VideoHost&)>& script, int top = 10) {
    const auto ran = fixture::run_scripted_window(
        [&] {
          videodlg::run_video_page_window(app_);
          gallerydlg::run_gallery_window(app_);
          social::run_social_window(app_);
        },
        [&](fixture::ScriptedFrame& ui) {
          VideoHost host{ui, app_};
          script(host);
        },
        fixture::WindowLook{}, {.position = {10, top}});
    ASSERT_TRUE(ran) << ran.error();
  }
  // A screenshot a couple of frames after the nodes read, so that what they say is on the screen.
  static bool shot(UiDriver& driver, const UiWindow& w, const std::string& name) {
    return fixture::Screenshots(ZD_VIDEO_ARTEFACTS).take(driver, w, name);
  }
  static bool gone(UiDriver& driver, std::string_view title) { return fixture::window_gone(driver, title, kDeadline); }
  static bool has_text(UiDriver& driver, const UiWindow& w, const std::string& text) {
    return fixture::shows_text(driver, w, text);
  }
  // With the Helpers window open: `program` is registered as the helper of `kind`, and the window
  // closed with Escape.
  static bool added_in_helpers(UiDriver& driver, tools::ToolKind kind, const fs::path& program) {
    const auto panel = driver.wait_for_window("Helpers");
    return panel && tools::register_program(tools::tools_folder().value(), kind, program) &&
           driver.wait_for_node(*panel, NodeRole::button,
                                fmt::format("Use another program for {}...", tools::tool_name(kind))) &&
           driver.send_key(*panel, "Escape") && gone(driver, "Helpers");
  }
  // The name a caption gives the box beside it: without its colon.
  static std::string box_name(std::string caption) {
    while (!caption.empty() && (caption.back() == ':' || caption.back() == ' ')) caption.pop_back();
    return caption;
  }

  app::App app_;  // UI thread
};

TEST_F(VideoWindowTest, FormatsAndEntriesThroughTheDriverInEachLanguageAndLook) {
  const struct {
    const char* language;
    bool dark;
  } kRuns[] = {{"en", false}, {"ar", false}, {"ja", false}, {"en", true}, {"ar", true}, {"ja", true}};
  run([&](VideoHost& host) {
    UiDriver driver;
    for (const auto& r : kRuns) {
      const std::string look = r.dark ? "dark" : "light";
      SCOPED_TRACE(std::string(r.language) + " " + look);
      for (const bool playlist : {false, true}) {
        host.on_ui([&] {
          use_language(r.language);
          (void)theme::exchange_dark_mode(r.dark);
          theme::select_theme("classic");
          fixture::restyle_windows();
          host.app.slots->video_dialog = app::VideoWindow{
              .folder = dir_, .dialog = std::make_shared<videodlg::VideoDialog>(sample_dialog(dir_, playlist))};
        });
        const std::string title = host.tr("Download video from a page");
        const auto w = driver.wait_for_window(title);
        ASSERT_TRUE(w);
        std::vector<UiNode> rows;
        ASSERT_TRUE(wait_for([&] {
          rows.clear();
          for (const UiNode& n : driver.nodes(*w))
            if (n.role == NodeRole::list_option) rows.push_back(n);
          return rows.size() >= (playlist ? 4u : 2u);
        }));
        if (playlist) {
          const std::string chosen = host.on_ui([] {
            return intl::fill_placeholders(i18n::tr("{n} of {total} chosen"),
                                           {{"n", i18n::format_integer(3)}, {"total", i18n::format_integer(4)}});
          });
          ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::text, chosen));
          // The unavailable entry cannot be ticked; the first can be unticked.
          ASSERT_TRUE(driver.press(*w, rows[2]));
          ASSERT_TRUE(driver.press(*w, rows[0]));
          const std::string after = host.on_ui([] {
            return intl::fill_placeholders(i18n::tr("{n} of {total} chosen"),
                                           {{"n", i18n::format_integer(2)}, {"total", i18n::format_integer(4)}});
          });
          ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::text, after));
          EXPECT_EQ(host.on_ui([&] { return host.app.slots->video_dialog->dialog->playlist->checked; }),
                    (std::vector<bool>{false, true, false, true}));
        } else {
          // Choosing the second format proposes its file name.
          ASSERT_TRUE(driver.press(*w, rows[1]));
          ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::list_option, rows[1].name,
                                           [](const UiNode& n) { return n.selected.value_or(false); }));
          EXPECT_EQ(host.on_ui([&] { return host.app.slots->video_dialog->dialog->choice; }), 1u);
          // The subtitles in the script of the language, put into the video: after "None" and
          // "All the uploader's" come the page's tracks in their order.
          const std::string language = r.language;
          const std::size_t track = language == "ar" ? 0 : language == "en" ? 1 : 2;
          const std::string track_name = track == 0 ? "العربية" : track == 1 ? "English" : "日本語";
          const auto subs = driver.wait_for_node(*w, NodeRole::combo_box, host.tr("Subtitles"),
                                                 [](const UiNode& n) { return n.enabled && !n.value.empty(); });
          ASSERT_TRUE(subs);
          EXPECT_EQ(subs->value, host.tr("None"));
          ASSERT_TRUE(driver.set_value(*w, *subs, track_name));
          ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::combo_box, host.tr("Subtitles"),
                                           [&](const UiNode& n) { return n.value == track_name; }));
          EXPECT_EQ(host.on_ui([&] { return host.app.slots->video_dialog->dialog->subtitle_choice; }), track + 2);
          const auto put = driver.wait_for_node(*w, NodeRole::check_box, host.tr("Put them into the video"),
                                                [](const UiNode& n) { return n.enabled; });
          ASSERT_TRUE(put);
          ASSERT_TRUE(driver.press(*w, *put));
          ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::check_box, host.tr("Put them into the video"),
                                           [](const UiNode& n) { return n.checked.value_or(false); }));
          EXPECT_TRUE(host.on_ui([&] { return host.app.slots->video_dialog->dialog->embed_subs; }));
        }
        ASSERT_TRUE(shot(
            driver, *w, fmt::format("video-window-{}-{}-{}.png", playlist ? "playlist" : "formats", r.language, look)));
        if (std::string_view(r.language) == "en" && !playlist) {
          // "Helpers..." opens the Helpers window over this one; Escape closes it alone.
          ASSERT_TRUE(driver.press(*w, *driver.wait_for_node(*w, NodeRole::button, "Helpers...")));
          const auto panel = driver.wait_for_window("Helpers");
          ASSERT_TRUE(panel);
          ASSERT_TRUE(driver.wait_for_node(*panel, NodeRole::button, "Use another program for yt-dlp..."));
          ASSERT_TRUE(driver.send_key(*panel, "Escape"));
          ASSERT_TRUE(gone(driver, "Helpers"));
          EXPECT_TRUE(host.on_ui([&] { return host.app.slots->video_dialog && !host.app.slots->video_dialog->dialog->helper_panel; }));
        }
        ASSERT_TRUE(fixture::press_node(driver, *w, NodeRole::button, host.tr("Cancel")));
        ASSERT_TRUE(gone(driver, title));
        EXPECT_FALSE(host.on_ui([&] { return host.app.slots->video_dialog.has_value(); }));
      }
    }
  });
}

// A video of more formats than the list shows: its scroll bar stands at the rows' end, on the left
// in Arabic, clear of the type icons that start each row (it stood on them at the right).
TEST_F(VideoWindowTest, TheFormatsScrollBarStandsClearOfTheRowIcons) {
  run([&](VideoHost& host) {
    UiDriver driver;
    for (const char* language : {"en", "ar"}) {
      SCOPED_TRACE(language);
      host.on_ui([&] {
        use_language(language);
        theme::select_theme("classic");
        fixture::restyle_windows();
        videodlg::VideoDialog d = sample_dialog(dir_, false);
        video::VideoInfo info;
        info.title = "Sunset: a timelapse";
        for (int i = 0; i < 24; ++i) {
          info.formats.push_back({.format_id = std::to_string(100 + i), .ext = i % 2 ? "webm" : "mp4", .height = 144 + 36 * i,
                                  .size = 1'000'000 + 250'000 * i, .has_video = true, .has_audio = true});
        }
        videodlg::apply_lookup_result(d, info, "en");
        host.app.slots->video_dialog =
            app::VideoWindow{.folder = dir_, .dialog = std::make_shared<videodlg::VideoDialog>(std::move(d))};
      });
      const std::string title = host.tr("Download video from a page");
      const auto w = driver.wait_for_window(title);
      ASSERT_TRUE(w);
      const auto list = driver.wait_for_node(*w, NodeRole::table, host.tr("Quality"));
      ASSERT_TRUE(list);
      const auto inside = [&](const UiNode& n) {
        return n.rect.x >= list->rect.x && n.rect.x + n.rect.width <= list->rect.x + list->rect.width + 0.5f &&
               n.rect.y >= list->rect.y && n.rect.y + n.rect.height <= list->rect.y + list->rect.height + 0.5f;
      };
      std::optional<UiNode> bar;
      std::vector<UiNode> rows;
      ASSERT_TRUE(wait_for([&] {
        bar.reset();
        rows.clear();
        for (const UiNode& n : driver.nodes(*w)) {
          if (n.role == NodeRole::scroll_bar && inside(n)) bar = n;
          if (n.role == NodeRole::list_option && inside(n)) rows.push_back(n);
        }
        return bar && rows.size() >= 5;
      })) << "no scroll bar in the formats list";
      const bool rtl = std::string_view(language) == "ar";
      const float middle = list->rect.x + list->rect.width / 2;
      EXPECT_EQ(bar->rect.x + bar->rect.width / 2 < middle, rtl) << "the bar stands at the rows' end";
      for (const UiNode& row : rows) {
        const bool apart = row.rect.x >= bar->rect.x + bar->rect.width - 0.5f || row.rect.x + row.rect.width <= bar->rect.x + 0.5f;
        EXPECT_TRUE(apart) << row.name << " lies under the scroll bar";
      }
      ASSERT_TRUE(shot(driver, *w, fmt::format("video-window-many-formats-{}.png", language)));
      ASSERT_TRUE(fixture::press_node(driver, *w, NodeRole::button, host.tr("Cancel")));
      ASSERT_TRUE(gone(driver, title));
    }
  });
}

// More than 500 ticked entries ask first: No keeps the window and adds nothing, Yes adds them all,
// kept for later in the first queue.
TEST_F(VideoWindowTest, ManyDownloadsAreAskedAboutFirst) {
  run([&](VideoHost& host) {
    UiDriver driver;
    host.on_ui([&] {
      use_language("en");
      host.app.items.clear();
      host.app.queues = {store::Queue{.name = "Main download queue"}};
      host.app.default_folder = dir_;
      host.app.settings.queue_panel_later = false;
      videodlg::VideoDialog d = sample_dialog(dir_, true);
      auto& p = *d.playlist;
      p.entries.clear();
      p.checked.clear();
      p.total = 501;
      for (std::uint64_t i = 1; i <= 501; ++i)
        p.entries.push_back({.address = "https://videos.example/" + std::to_string(i),
                             .title = "Clip " + std::to_string(i),
                             .index = i});
      p.checked.assign(501, true);
      p.chosen = 501;
      host.app.slots->video_dialog =
          app::VideoWindow{.folder = dir_, .dialog = std::make_shared<videodlg::VideoDialog>(std::move(d))};
    });
    const auto w = driver.wait_for_window("Download video from a page");
    ASSERT_TRUE(w);
    for (const bool agree : {false, true}) {
      const auto later = driver.wait_for_node(*w, NodeRole::button, "Later", [](const UiNode& n) { return n.enabled; });
      ASSERT_TRUE(later);
      ASSERT_TRUE(driver.press(*w, *later));
      const auto ask = driver.wait_for_window("Add many downloads");
      ASSERT_TRUE(ask);
      if (!agree) ASSERT_TRUE(shot(driver, *ask, "video-window-many-downloads.png"));
      ASSERT_TRUE(fixture::press_node(driver, *ask, NodeRole::button, agree ? "Yes" : "No"));
      ASSERT_TRUE(gone(driver, "Add many downloads"));
      if (!agree) EXPECT_TRUE(host.on_ui([&] { return host.app.slots->video_dialog.has_value() && host.app.items.empty(); }));
    }
    ASSERT_TRUE(gone(driver, "Download video from a page"));
    EXPECT_EQ(host.on_ui([&] { return host.app.items.size(); }), 501u);
    EXPECT_EQ(host.on_ui([&] { return host.app.queues.front().items.size(); }), 501u);
  });
}

TEST_F(VideoWindowTest, GalleryAddressesAreCheckedAndTheChosenOneAdded) {
  fixture::NginxServer nginx;
  fixture::write_text_file(nginx.root() / "pic.png", std::string(600, 'p'));
  fixture::write_text_file(nginx.root() / "page.html", "<html><body>no pictures here</body></html>\n");
  ASSERT_TRUE(tools::register_program(tools::tools_folder().value(), tools::ToolKind::GalleryDl, "/usr/bin/gallery-dl"));
  const fs::path missing = dir_ / "pictures" / "new";
  run([&](VideoHost& host) {
    UiDriver driver;
    host.on_ui([&] {
      use_language("en");
      (void)theme::exchange_dark_mode(false);
      fixture::restyle_windows();
      host.app.items.clear();
      host.app.queues = {store::Queue{.name = "Main download queue"}};
      host.app.settings.queue_panel_later = false;
      host.app.slots->gallery_dialog = gallerydlg::new_gallery_dialog(dir_, nginx.url("/page.html"));
    });
    auto w = driver.wait_for_window("Download a gallery");
    ASSERT_TRUE(w);
    const auto now_enabled = [&](bool on) {
      return driver.wait_for_node(*w, NodeRole::button, "Download Now", [&](const UiNode& n) { return n.enabled == on; })
          .has_value();
    };
    // A page gallery-dl cannot read, then an address it can; the limit box keeps digits only.
    EXPECT_TRUE(has_text(driver, *w, "gallery-dl can't read this address. Add it as a file instead (Add URL)."));
    EXPECT_TRUE(now_enabled(false));
    const auto address = driver.wait_for_node(*w, NodeRole::edit, "Page address");
    ASSERT_TRUE(address);
    ASSERT_TRUE(driver.set_value(*w, *address, "  " + nginx.url("/pic.png") + " "));
    EXPECT_TRUE(has_text(driver, *w, "gallery-dl can download this gallery's files."));
    EXPECT_TRUE(now_enabled(true));
    const auto limit = driver.wait_for_node(*w, NodeRole::edit, "Files at most");
    ASSERT_TRUE(limit);
    ASSERT_TRUE(driver.set_value(*w, *limit, "1a2"));
    EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::edit, "Files at most", [](const UiNode& n) { return n.value == "12"; }));
    // Digits of another system, as an Arabic keyboard types them, are the same number.
    ASSERT_TRUE(driver.set_value(*w, *limit, "\u0661\u0663"));
    EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::edit, "Files at most", [](const UiNode& n) { return n.value == "13"; }));
    const auto folder = driver.wait_for_node(*w, NodeRole::edit, "Save to");
    ASSERT_TRUE(folder);
    ASSERT_TRUE(driver.set_value(*w, *folder, missing.string()));
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::edit, "Save to", [&](const UiNode& n) { return n.value == missing.string(); }));
    ASSERT_TRUE(shot(driver, *w, "gallery-window-en-light.png"));

    // Later asks about the folder; No goes back to the window, Yes makes it and adds the download.
    for (const bool agree : {false, true}) {
      SCOPED_TRACE(agree ? "yes" : "no");
      const auto later = driver.wait_for_node(*w, NodeRole::button, "Later", [](const UiNode& n) { return n.enabled; });
      ASSERT_TRUE(later);
      ASSERT_TRUE(driver.press(*w, *later));
      const auto ask = driver.wait_for_window("Create folder");
      ASSERT_TRUE(ask);
      ASSERT_TRUE(fixture::press_node(driver, *ask, NodeRole::button, agree ? "Yes" : "No"));
      ASSERT_TRUE(gone(driver, "Create folder"));
      if (!agree) EXPECT_TRUE(host.on_ui([&] { return host.app.slots->gallery_dialog.has_value() && host.app.items.empty(); }));
    }
    ASSERT_TRUE(gone(driver, "Download a gallery"));
    EXPECT_TRUE(fs::is_directory(missing));
    const auto items = host.on_ui([&] { return host.app.items; });
    ASSERT_EQ(items.size(), 1u);
    const store::Item& item = items[0].item;
    EXPECT_EQ(item.url.href(), nginx.url("/pic.png"));
    ASSERT_TRUE(item.gallery);
    EXPECT_EQ(item.gallery->limit, 13u) << "the number typed in Arabic digits";
    EXPECT_EQ(item.dest.parent_path(), missing);
    EXPECT_EQ(item.file_name, item.dest.filename().string());
    EXPECT_EQ(item.status, store::DownloadStatus::queued) << "Later: not started";
    ASSERT_FALSE(item.log.empty());
    EXPECT_EQ(item.log.front().text, "Added from a gallery (gallery-dl)");

    // The window in the other scripts and looks, checked once more for each.
    for (const char* language : {"ar", "ja", "en"}) {
      for (const bool dark : {false, true}) {
        if (std::string_view(language) == "en" && !dark) continue;
        host.on_ui([&] {
          use_language(language);
          (void)theme::exchange_dark_mode(dark);
          fixture::restyle_windows();
          host.app.slots->gallery_dialog = gallerydlg::new_gallery_dialog(dir_, nginx.url("/pic.png"));
        });
        w = driver.wait_for_window(host.tr("Download a gallery"));
        ASSERT_TRUE(w);
        ASSERT_TRUE(has_text(driver, *w, host.tr("gallery-dl can download this gallery's files.")));
        ASSERT_TRUE(shot(driver, *w, fmt::format("gallery-window-{}-{}.png", language, dark ? "dark" : "light")));
        ASSERT_TRUE(driver.send_key(*w, "Escape"));
        ASSERT_TRUE(gone(driver, host.tr("Download a gallery")));
      }
    }
    host.on_ui([] { use_language("en"); });
  });
}

// The social media window's body over sample data: the link's site outlined with its notice, the
// first nine of twelve choices, a chosen row downloaded under the title's name, the recent list.
TEST_F(VideoWindowTest, SocialWindowBodyWithSampleData) {
  fixture::NginxServer nginx;
  ASSERT_EQ(std::system(("/usr/bin/ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=192x108 -frames:v 1 '" +
                         (nginx.root() / "thumb.png").string() + "'")
                            .c_str()),
            0);
  rt::Runtime runtime;
  const auto sample = [&](const std::string& link, const std::string& title = "Sunset: a timelapse") {
    social::SocialWindow w = social::new_social_window(dir_, std::nullopt);
    w.address = link;
    video::VideoInfo info{.title = title, .duration = 3725.4, .thumbnail = nginx.url("/thumb.png")};
    std::vector<video::FormatChoice> choices;
    for (int i = 0; i < 12; ++i) {
      choices.push_back({.size = 1'000'000u * static_cast<std::uint64_t>(i + 1),
                         .label = std::to_string(144 + 60 * i) + "p MP4",
                         .selector = "f" + std::to_string(i),
                         .ext = "mp4"});
    }
    w.analysis = videodlg::VideoLookup{.info = info, .choices = choices};
    return w;
  };
  run([&](VideoHost& host) {
    UiDriver driver;
    host.on_ui([&] {
      use_language("en");
      (void)theme::exchange_dark_mode(false);
      host.app.items.clear();
      host.app.queues = {store::Queue{.name = "Main download queue"}};
      host.app.runtime = &runtime;
      host.app.slots->social_dialog = sample("https://www.youtube.com/watch?v=abc");
    });
    auto w = driver.wait_for_window("Social media downloader");
    ASSERT_TRUE(w);
    // The answer's picture is fetched from its address and shown in the preview box.
    EXPECT_TRUE(wait_for([&] {
      return host.on_ui([&] { return host.app.slots->social_dialog && host.app.slots->social_dialog->preview.has_value(); });
    }));
    EXPECT_TRUE(has_text(driver, *w, "YouTube link detected"));
    EXPECT_TRUE(has_text(driver, *w, "Detected"));
    EXPECT_TRUE(has_text(driver, *w, "Duration 62:05"));
    // The title is drawn at 15 points, larger than the window's text.
    const auto title = driver.wait_for_node(*w, NodeRole::text, "Sunset: a timelapse");
    ASSERT_TRUE(title);
    const auto [large, normal] = host.on_ui([] {
      const float size = theme::current_theme().sizes[theme::Size::font_dialog];
      return std::pair(text::shaper(fonts::Family::tahoma, 15).width("Sunset: a timelapse"),
                       text::shaper(fonts::Family::tahoma, size).width("Sunset: a timelapse"));
    });
    EXPECT_LT(normal + 10, large);
    EXPECT_NEAR(title->rect.width, large, 3.0f) << "the window's text size gives " << normal;
    EXPECT_TRUE(has_text(driver, *w, "Nothing downloaded yet from this window."));
    const std::vector<std::string> notice = social::notice_lines(videodlg::site_notices()[0].notice);
    ASSERT_EQ(notice.size(), 2u);
    EXPECT_TRUE(has_text(driver, *w, notice[1]));
    std::vector<UiNode> rows;
    ASSERT_TRUE(wait_for([&] {
      rows.clear();
      for (const UiNode& n : driver.nodes(*w))
        if (n.role == NodeRole::list_option) rows.push_back(n);
      return rows.size() == 9;
    })) << rows.size();
    // From the keyboard alone: Tab reaches the list, one stop after Analyze, and its arrows, Home
    // and End choose the row; the list was no stop, so only its first row could be downloaded.
    const auto selected = [](const UiNode& n) { return n.selected.value_or(false); };
    const auto list_has_focus = [&] {
      const auto list = driver.find_node(*w, NodeRole::table, "Quality and format");
      return list && list->focused;
    };
    for (int i = 0; i < 6 && !list_has_focus(); ++i) {
      ASSERT_TRUE(driver.send_key(*w, "Tab"));
      (void)fixture::wait_until(list_has_focus, std::chrono::seconds(3));
    }
    ASSERT_TRUE(list_has_focus()) << "Tab never reached the list";
    for (const char* key : {"Down", "Down"}) ASSERT_TRUE(driver.send_key(*w, key));
    EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::list_option, rows[2].name, selected)) << "Down chose no row";
    ASSERT_TRUE(driver.send_key(*w, "End"));
    EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::list_option, rows[8].name, selected)) << "End chose no row";
    ASSERT_TRUE(driver.send_key(*w, "Tab"));
    EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::button, "Download", [](const UiNode& n) { return n.focused; }))
        << "Download follows the list";
    ASSERT_TRUE(driver.press(*w, rows[3]));
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::list_option, rows[3].name, selected));
    ASSERT_TRUE(shot(driver, *w, "social-window-chosen-row.png"));

    // Another site: no card detected, Analyze off; Download still takes the row chosen.
    const auto link = driver.wait_for_node(*w, NodeRole::edit, "Link");
    ASSERT_TRUE(link);
    ASSERT_TRUE(driver.set_value(*w, *link, "http://127.0.0.1:9/talk.mp4"));
    EXPECT_TRUE(has_text(driver, *w, "This site is not one of the four supported platforms."));
    EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::button, "Analyze", [](const UiNode& n) { return !n.enabled; }));
    const auto download = driver.wait_for_node(*w, NodeRole::button, "Download", [](const UiNode& n) { return n.enabled; });
    ASSERT_TRUE(download);
    ASSERT_TRUE(driver.press(*w, *download));
    ASSERT_TRUE(gone(driver, "Social media downloader"));
    const auto items = host.on_ui([&] { return host.app.items; });
    ASSERT_EQ(items.size(), 1u);
    ASSERT_TRUE(items[0].item.video);
    EXPECT_EQ(items[0].item.video->selector, "f3");
    EXPECT_EQ(items[0].item.size, 4'000'000u) << "the chosen row's size";
    EXPECT_EQ(items[0].item.dest, dir_ / "Sunset_ a timelapse.mp4") << items[0].item.dest;
    EXPECT_EQ(items[0].item.url.href(), "http://127.0.0.1:9/talk.mp4");

    // The recent list names it, and a name in Arabic reads left to right with its extension at its
    // end, as the download list shows it; "Open in Download video…" hands the link to the video window.
    host.on_ui([&] {
      app::ListEntry arabic = host.app.items[0];
      arabic.item.id = items[0].item.id + 1;
      arabic.item.file_name = "غروب الشمس.mp4";
      host.app.items.push_back(std::move(arabic));
    });
    for (const char* language : {"en", "ar", "ja"}) {
      for (const bool dark : {false, true}) {
        host.on_ui([&] {
          use_language(language);
          (void)theme::exchange_dark_mode(dark);
          fixture::restyle_windows();
          // A title in the language's own script, to see it at the title's size.
          const std::string title = std::string(language) == "ar"   ? "غروب الشمس فوق البحر"
                                    : std::string(language) == "ja" ? "海に沈む夕日のタイムラプス"
                                                                    : "Sunset: a timelapse";
          host.app.slots->social_dialog = sample("https://vm.tiktok.com/ZMabc/", title);
        });
        w = driver.wait_for_window(host.tr("Social media downloader"));
        ASSERT_TRUE(w);
        ASSERT_TRUE(has_text(driver, *w, host.tr("Recent social downloads")));
        ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::text, items[0].item.file_name));
        const auto arabic = driver.wait_for_node(*w, NodeRole::text, "غروب الشمس.mp4");
        ASSERT_TRUE(arabic);
        EXPECT_TRUE(fixture::painted_left_of(arabic->text, std::string(language) == "ar", "غر", "mp4")) << language;
        ASSERT_TRUE(shot(driver, *w, fmt::format("social-window-{}-{}.png", language, dark ? "dark" : "light")));
        ASSERT_TRUE(driver.send_key(*w, "Escape"));
        ASSERT_TRUE(gone(driver, host.tr("Social media downloader")));
      }
    }
    host.on_ui([&] {
      use_language("en");
      (void)theme::exchange_dark_mode(false);
      host.app.slots->social_dialog = sample("https://vm.tiktok.com/ZMabc/");
    });
    w = driver.wait_for_window("Social media downloader");
    ASSERT_TRUE(w);
    ASSERT_TRUE(fixture::press_node(driver, *w, NodeRole::button, "Open in Download video\u2026"));
    ASSERT_TRUE(gone(driver, "Social media downloader"));
    EXPECT_EQ(host.on_ui([&] { return host.app.slots->video_dialog ? host.app.slots->video_dialog->page : std::string(); }),
              "https://vm.tiktok.com/ZMabc/");
    host.on_ui([&] {
      host.app.slots->video_dialog.reset();
      host.app.runtime = nullptr;
    });
  }, 150);
}

// gallery-dl missing: the window offers it; Install runs the installer on the runtime, over
// loopback release addresses: with no packaged program it fails and says so, with one it is
// taken and the address checked.
TEST_F(VideoWindowTest, GalleryDlIsInstalledFromTheWindow) {
  fixture::NginxServer nginx;
  fixture::write_text_file(nginx.root() / "pic.png", std::string(600, 'p'));
  const fs::path system = dir_ / "system";
  const tools_install::ReleaseSources sources = release_sources(nginx, system);
  rt::Runtime runtime;
  run([&](VideoHost& host) {
    UiDriver driver;
    host.on_ui([&] {
      use_language("en");
      (void)theme::exchange_dark_mode(false);
      host.app.runtime = &runtime;
      host.app.slots->tool_sources = sources;
      host.app.slots->gallery_dialog = gallerydlg::new_gallery_dialog(dir_, nginx.url("/pic.png"));
    });
    const auto w = driver.wait_for_window("Download a gallery");
    ASSERT_TRUE(w);
    EXPECT_TRUE(has_text(driver, *w, "Galleries use gallery-dl (about 23 MB, checked against its signature)."));
    EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::button, "Download Now", [](const UiNode& n) { return !n.enabled; }));
    ASSERT_TRUE(shot(driver, *w, "gallery-window-offer.png"));
    const auto install = [&] {
      const auto button = driver.wait_for_node(*w, NodeRole::button, "Install gallery-dl");
      return button && driver.press(*w, *button);
    };
    ASSERT_TRUE(install());
    const auto error = fixture::wait_for_node_starting(driver, *w, NodeRole::text, "gallery-dl could not be installed: ");
    ASSERT_TRUE(error);
    EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::button, "Install gallery-dl")) << "offered again";
    ASSERT_TRUE(shot(driver, *w, "gallery-window-install-failed.png"));
    fs::create_symlink("/usr/bin/gallery-dl", system / "gallery-dl");
    ASSERT_TRUE(install());
    EXPECT_TRUE(has_text(driver, *w, "gallery-dl can download this gallery's files."));
    EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::button, "Download Now", [](const UiNode& n) { return n.enabled; }));
    ASSERT_TRUE(driver.send_key(*w, "Escape"));
    ASSERT_TRUE(gone(driver, "Download a gallery"));
    host.on_ui([&] {
      host.app.runtime = nullptr;
      host.app.slots->tool_sources.reset();
    });
  });
}

// yt-dlp and ffmpeg missing: the window offers each in turn; Install runs the installer over
// loopback release addresses: without a packaged program it fails and says so, with one it is
// taken, and Look up can be used.
TEST_F(VideoWindowTest, ToolsAreInstalledFromTheVideoWindow) {
  fixture::NginxServer nginx;
  const fs::path system = dir_ / "system";
  const tools_install::ReleaseSources sources = release_sources(nginx, system);
  rt::Runtime runtime;
  run([&](VideoHost& host) {
    UiDriver driver;
    host.on_ui([&] {
      use_language("en");
      (void)theme::exchange_dark_mode(false);
      host.app.runtime = &runtime;
      host.app.slots->tool_sources = sources;
      // A page looked up before, whose best video has no sound: its answer is kept, its choices
      // those without ffmpeg.
      videodlg::VideoDialog d = sample_dialog(dir_, false);
      d.tools.reset();
      video::VideoInfo info = d.lookup->info;
      info.formats.push_back({.format_id = "137", .ext = "mp4", .height = 1080, .has_video = true, .has_audio = false});
      videodlg::apply_lookup_result(d, info, "en");
      host.app.slots->video_dialog = app::VideoWindow{.folder = dir_, .dialog = std::make_shared<videodlg::VideoDialog>(std::move(d))};
    });
    const auto w = driver.wait_for_window("Download video from a page");
    ASSERT_TRUE(w);
    const auto mp3_row = [&] {
      for (const UiNode& n : driver.nodes(*w))
        if (n.role == NodeRole::list_option && intl::without_isolates(n.name).starts_with("Audio only MP3 VBR")) return true;
      return false;
    };
    EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::button, "Cancel"));
    EXPECT_FALSE(mp3_row()) << "no conversion without ffmpeg";
    const auto press = [&](std::string_view name) {
      const auto button = driver.wait_for_node(*w, NodeRole::button, name);
      return button && driver.press(*w, *button);
    };
    EXPECT_TRUE(has_text(driver, *w, "Video lookups use yt-dlp (about 23 MB, checked against its signature)."));
    EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::button, "Look up", [](const UiNode& n) { return !n.enabled; }));
    ASSERT_TRUE(press("Install yt-dlp"));
    const auto error = fixture::wait_for_node_starting(driver, *w, NodeRole::text, "yt-dlp could not be installed: ");
    ASSERT_TRUE(error);
    ASSERT_TRUE(shot(driver, *w, "video-window-install-failed.png"));
    fs::create_symlink("/usr/bin/yt-dlp", system / "yt-dlp");
    fs::create_symlink("/usr/bin/ffmpeg", system / "ffmpeg");
    ASSERT_TRUE(press("Install yt-dlp"));
    EXPECT_TRUE(has_text(driver, *w, "The best qualities, MP3, Opus and FLAC need ffmpeg (about 80 MB)."));
    EXPECT_FALSE(mp3_row());
    ASSERT_TRUE(press("Install ffmpeg"));
    EXPECT_TRUE(wait_for([&] { return !driver.find_node(*w, NodeRole::button, "Install ffmpeg"); }));
    EXPECT_TRUE(wait_for(mp3_row)) << "the kept answer's choices that need ffmpeg, without a new look-up";
    EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::button, "Look up", [](const UiNode& n) { return n.enabled; }));
    EXPECT_FALSE(driver.find_node(*w, NodeRole::button, "Install yt-dlp"));
    ASSERT_TRUE(press("Cancel"));
    ASSERT_TRUE(gone(driver, "Download video from a page"));
    host.on_ui([&] {
      host.app.runtime = nullptr;
      host.app.slots->tool_sources.reset();
    });
  });
}

// An ffmpeg made available while the Helpers window is open brings, once it closes, the kept
// answer's choices that need it, without a new look-up.
TEST_F(VideoWindowTest, ClosingHelpersBringsTheChoicesOfAnFfmpegAddedThere) {
  run([&](VideoHost& host) {
    UiDriver driver;
    host.on_ui([&] {
      use_language("en");
      videodlg::VideoDialog d = sample_dialog(dir_, false);
      d.tools.reset();
      videodlg::apply_lookup_result(d, d.lookup->info, "en");
      host.app.slots->video_dialog = app::VideoWindow{.folder = dir_, .dialog = std::make_shared<videodlg::VideoDialog>(std::move(d))};
    });
    const auto w = driver.wait_for_window("Download video from a page");
    ASSERT_TRUE(w);
    const auto rows = [&] {
      std::size_t n = 0;
      for (const UiNode& node : driver.nodes(*w)) n += node.role == NodeRole::list_option;
      return n;
    };
    const auto helpers = driver.wait_for_node(*w, NodeRole::button, "Helpers...");
    ASSERT_TRUE(helpers);
    const std::size_t before = rows();
    ASSERT_GT(before, 0u);
    ASSERT_TRUE(driver.press(*w, *helpers));
    ASSERT_TRUE(added_in_helpers(driver, tools::ToolKind::Ffmpeg, "/usr/bin/ffmpeg"));
    EXPECT_TRUE(wait_for([&] { return rows() > before; })) << rows() << " rows, " << before << " before";
    EXPECT_TRUE(std::ranges::any_of(driver.nodes(*w), [](const UiNode& n) {
      return n.role == NodeRole::list_option && intl::without_isolates(n.name).starts_with("Audio only MP3 VBR");
    }));
    ASSERT_TRUE(driver.send_key(*w, "Escape"));
    ASSERT_TRUE(gone(driver, "Download video from a page"));
  });
}

// The first video window of a run with yt-dlp installed (an own copy here) checks for a newer
// yt-dlp in the background, once, through the user's proxy: an opening without yt-dlp asks for
// nothing; then three openings make one request for the newest release, which squid carries, and
// its failure (404) is one line on standard error, nothing in the window.
TEST_F(VideoWindowTest, YtDlpIsCheckedForAnUpdateOnceARun) {
  fixture::NginxServer nginx({.server_extra = "access_log " + (dir_ / "access.log").string() + ";"});
  const fixture::SquidServer squid;
  const fs::path system = dir_ / "system";  // no packaged programs
  fs::create_directories(system);
  tools_install::ReleaseSources sources;
  sources.ytdlp_latest = nginx.url("/ytdlp/latest");
  sources.system_programs = system;
  // A key, so that the release is asked for (nothing gets as far as its signature here).
  sources.ytdlp_key = tools_update::verifier_for_key("-----BEGIN PGP PUBLIC KEY BLOCK-----");
  const auto tools = tools::tools_folder();
  ASSERT_TRUE(tools);
  ASSERT_FALSE(tools::installed_ytdlp(*tools));
  // Standard error into a file the test reads while the window runs.
  const fs::path errors = dir_ / "stderr.txt";
  const int saved = ::dup(2);
  const int file = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(file, 0);
  ASSERT_GE(::dup2(file, 2), 0);
  const auto count = [](const std::string& text, std::string_view what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  rt::Runtime runtime;
  run([&](VideoHost& host) {
    UiDriver driver;
    host.on_ui([&] {
      use_language("en");
      host.app.runtime = &runtime;
      host.app.slots->tool_sources = sources;
      zdtest::use_manual_proxy(host.app.settings, "127.0.0.1", squid.port());
      app::push_network_settings(host.app);
    });
    const auto open_and_cancel = [&](bool first_with_ytdlp) {
      host.on_ui([&] { host.app.slots->video_dialog = app::VideoWindow{.folder = dir_}; });
      const auto w = driver.wait_for_window("Download video from a page");
      ASSERT_TRUE(w);
      if (first_with_ytdlp) {
        EXPECT_TRUE(wait_for([&] { return count(fixture::read_text_file(errors), "yt-dlp update check: ") == 1; }))
            << fixture::read_text_file(errors);
      }
      std::string texts;
      for (const UiNode& n : driver.nodes(*w))
        if (n.role == NodeRole::text) texts += n.name + "\n";
      EXPECT_EQ(texts.find("update"), std::string::npos) << texts;
      const auto cancel = driver.wait_for_node(*w, NodeRole::button, "Cancel");
      ASSERT_TRUE(cancel && driver.press(*w, *cancel));
      ASSERT_TRUE(gone(driver, "Download video from a page"));
    };
    {
      SCOPED_TRACE("without yt-dlp");
      open_and_cancel(false);
    }
    ASSERT_TRUE(tools_install::install_program_file(*tools, "yt-dlp", "2000.01.01", "yt-dlp", "#!/bin/sh\n",
                                                    "https://example.invalid/yt-dlp"));
    ASSERT_TRUE(tools::installed_ytdlp(*tools));
    for (int opening = 0; opening < 3; ++opening) {
      SCOPED_TRACE(opening);
      open_and_cancel(opening == 0);
    }
    host.on_ui([&] {
      host.app.runtime = nullptr;
      host.app.slots->tool_sources.reset();
      host.app.settings = settings::Settings{};
      app::push_network_settings(host.app);
    });
  });
  ::dup2(saved, 2);
  ::close(saved);
  ::close(file);
  EXPECT_EQ(count(fixture::read_text_file(dir_ / "access.log"), "GET /ytdlp/latest"), 1u)
      << fixture::read_text_file(dir_ / "access.log");
  EXPECT_EQ(count(squid.access_log(), "/ytdlp/latest"), 1u) << "through the user's proxy:\n" << squid.access_log();
  const std::string told = fixture::read_text_file(errors);
  EXPECT_EQ(count(told, "yt-dlp update check: "), 1u) << told;
  // The copy there stays the one in use.
  EXPECT_EQ(tools::installed_ytdlp(*tools)->version, "2000.01.01");
}

// The windows under a person's hands, with a window manager that frames them and gives them the
// keyboard as on a desktop.
class VideoWindowByHand : public fixture::Framed<VideoWindowTest> {
 protected:
  // A click on the enabled node of that role and name, once the window stays in place.
  static bool click(UiDriver& driver, fixture::Hand& hand, const UiWindow& w, NodeRole role, std::string_view name) {
    const auto placed = driver.wait_until_still(w);
    const auto node = driver.wait_for_node(w, role, name, [](const UiNode& n) { return n.enabled; });
    if (!placed || !node) return false;
    hand.click_node(*placed, *node);
    return true;
  }
};

// Later with a folder that is not there asks "Create folder" first, for one video and for a
// playlist: No goes back to the window with nothing made or added, Yes makes the folder and adds
// the downloads (a playlist's in a folder of its own inside it).
TEST_F(VideoWindowByHand, AMissingFolderIsAskedAboutBeforeTheDownloadsAreAdded) {
  run([&](VideoHost& host) {
    UiDriver driver;
    fixture::Hand hand;
    for (const bool playlist : {false, true}) {
      SCOPED_TRACE(playlist ? "playlist" : "one video");
      const fs::path missing = dir_ / (playlist ? "newlist" : "newvid") / "sub";
      host.on_ui([&] {
        use_language("en");
        host.app.items.clear();
        host.app.queues = {store::Queue{.name = "Main download queue"}};
        host.app.settings.queue_panel_later = false;
        host.app.slots->video_dialog = app::VideoWindow{
            .folder = missing, .dialog = std::make_shared<videodlg::VideoDialog>(sample_dialog(missing, playlist))};
      });
      const auto w = driver.wait_for_window("Download video from a page");
      ASSERT_TRUE(w);
      for (const bool agree : {false, true}) {
        SCOPED_TRACE(agree ? "Yes" : "No");
        ASSERT_TRUE(click(driver, hand, *w, NodeRole::button, "Later"));
        const auto ask = driver.wait_for_window("Create folder");
        ASSERT_TRUE(ask) << "no question about the folder";
        EXPECT_FALSE(fs::exists(missing)) << "made before the answer";
        EXPECT_TRUE(host.on_ui([&] { return host.app.items.empty() && host.app.slots->video_dialog.has_value(); }));
        ASSERT_TRUE(click(driver, hand, *ask, NodeRole::button, agree ? "Yes" : "No"));
        ASSERT_TRUE(gone(driver, "Create folder"));
        if (!agree) {
          EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::button, "Later")) << "No goes back to the window";
          EXPECT_TRUE(host.on_ui([&] { return host.app.items.empty() && host.app.slots->video_dialog.has_value(); }));
          EXPECT_FALSE(fs::exists(missing));
        }
      }
      ASSERT_TRUE(gone(driver, "Download video from a page"));
      EXPECT_TRUE(fs::is_directory(missing));
      const auto items = host.on_ui([&] { return host.app.items; });
      ASSERT_EQ(items.size(), playlist ? 3u : 1u);
      for (const auto& entry : items)
        EXPECT_EQ(entry.item.dest.parent_path(), playlist ? missing / "Holiday clips" : missing) << entry.item.dest;
    }
  });
}

// Letters typed after a click in a list select the row whose label begins with them: a format by
// its stored label ("1080" the 1080p row, its file name proposed), a playlist entry by its title.
// Each row shows the icon of its file type (seen in the screenshots).
TEST_F(VideoWindowByHand, TypedLettersSelectARowByItsName) {
  run([&](VideoHost& host) {
    UiDriver driver;
    fixture::Hand hand;
    for (const bool playlist : {false, true}) {
      SCOPED_TRACE(playlist ? "playlist" : "formats");
      host.on_ui([&] {
        use_language("en");
        videodlg::VideoDialog d = sample_dialog(dir_, playlist);
        if (!playlist) {
          video::VideoInfo info = d.lookup->info;
          info.formats.push_back(
              {.format_id = "37", .ext = "mp4", .height = 1080, .size = 9'800'000, .has_video = true, .has_audio = true});
          videodlg::apply_lookup_result(d, info, "en");
        }
        host.app.slots->video_dialog = app::VideoWindow{.folder = dir_, .dialog = std::make_shared<videodlg::VideoDialog>(std::move(d))};
      });
      const auto w = driver.wait_for_window("Download video from a page");
      ASSERT_TRUE(w);
      std::vector<UiNode> rows;
      ASSERT_TRUE(wait_for([&] {
        rows.clear();
        for (const UiNode& n : driver.nodes(*w))
          if (n.role == NodeRole::list_option) rows.push_back(n);
        return rows.size() >= 4;
      }));
      const std::string last = rows.back().name;
      const std::string wanted = playlist ? "Private clip" : "1080p MP4";
      const auto row_of = [&](std::string_view start) {
        for (std::size_t i = 0; i < rows.size(); ++i)
          if (intl::without_isolates(rows[i].name).starts_with(start)) return i;
        return rows.size();
      };
      const std::size_t target = row_of(wanted);
      ASSERT_LT(target, rows.size());
      ASSERT_NE(target, rows.size() - 1);
      // The size as the other windows give one: two spaces before its unit.
      if (!playlist) EXPECT_EQ(rows[target].name.substr(rows[target].name.rfind(", ") + 2),
                               host.on_ui([] { return app::grouped_size_text(9'800'000); }));
      // A click on the last row, then the letters.
      ASSERT_TRUE(click(driver, hand, *w, NodeRole::list_option, last));
      ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::list_option, last,
                                       [](const UiNode& n) { return n.selected.value_or(false); }));
      hand.type(playlist ? "pr" : "1080");
      EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::list_option, rows[target].name,
                                       [](const UiNode& n) { return n.selected.value_or(false); }))
          << "typed letters select " << wanted;
      if (playlist) {
        EXPECT_EQ(host.on_ui([&] { return host.app.slots->video_dialog->dialog->playlist->selected; }), std::optional(target));
      } else {
        EXPECT_EQ(host.on_ui([&] { return host.app.slots->video_dialog->dialog->choice; }), target);
        EXPECT_EQ(host.on_ui([&] { return host.app.slots->video_dialog->dialog->file_name; }), "Sunset_ a timelapse.mp4");
        const auto address = driver.find_node(*w, NodeRole::edit, "Page address");
        ASSERT_TRUE(address);
        EXPECT_EQ(address->value, "https://videos.example/watch") << "the letters went to the list, not the address";
      }
      ASSERT_TRUE(shot(driver, *w, fmt::format("video-window-typed-{}.png", playlist ? "playlist" : "formats")));
      ASSERT_TRUE(click(driver, hand, *w, NodeRole::button, "Cancel"));
      ASSERT_TRUE(gone(driver, "Download video from a page"));
    }
  });
}

// Each playlist entry's check mark is a control of its own: clicks on the marks of the second and
// the last entry untick those two and no other, and a second click ticks the last again. Each
// click on a mark flips it once, a double click's two as well (the row's own double click flipped
// it a third time, so a second click soon after the first undid it); a double click on the row
// beside the mark flips it once.
TEST_F(VideoWindowByHand, EachEntrysCheckMarkTicksItsOwnEntry) {
  run([&](VideoHost& host) {
    UiDriver driver;
    fixture::Hand hand;
    host.on_ui([&] {
      use_language("en");
      host.app.slots->video_dialog =
          app::VideoWindow{.folder = dir_, .dialog = std::make_shared<videodlg::VideoDialog>(sample_dialog(dir_, true))};
    });
    const auto w = driver.wait_for_window("Download video from a page");
    ASSERT_TRUE(w);
    const auto checked = [&] { return host.on_ui([&] { return host.app.slots->video_dialog->dialog->playlist->checked; }); };
    const struct {
      const char* title;
      NodeRole on;  // the mark, or the row beside it
      bool twice;   // a double click
      std::vector<bool> after;
    } clicks[] = {{"مقطع عربي طويل", NodeRole::check_box, false, {true, false, false, true}},
                  {"山の朝", NodeRole::check_box, false, {true, false, false, false}},
                  {"山の朝", NodeRole::check_box, false, {true, false, false, true}},
                  {"山の朝", NodeRole::check_box, true, {true, false, false, true}},
                  {"山の朝", NodeRole::list_option, true, {true, false, false, false}},
                  {"山の朝", NodeRole::check_box, true, {true, false, false, false}}};
    for (const auto& c : clicks) {
      SCOPED_TRACE(fmt::format("{}{} {}", c.twice ? "double click on " : "", c.on == NodeRole::check_box ? "mark" : "row",
                               c.title));
      const auto placed = driver.wait_until_still(*w);
      ASSERT_TRUE(placed);
      std::optional<UiNode> target;
      ASSERT_TRUE(wait_for([&] {
        for (const UiNode& n : driver.nodes(*w))
          if (n.role == c.on && intl::without_isolates(n.name).starts_with(c.title)) target = n;
        return target.has_value();
      })) << "no check mark of its own";
      if (c.twice) {
        const auto [x, y] = hand.placed(*placed);
        hand.double_click(x + int(std::lround(target->rect.x + target->rect.width / 2)),
                          y + int(std::lround(target->rect.y + target->rect.height / 2)));
      } else {
        hand.click_node(*placed, *target);
      }
      // Frames drawn since the clicks went in have taken them: an unchanged mark is then its answer.
      ASSERT_TRUE(driver.wait_until_still(*w));
      EXPECT_TRUE(wait_for([&] { return checked() == c.after; })) << ::testing::PrintToString(checked());
    }
  });
}

// The gallery window's "Helpers..." opens the Helpers window; a gallery-dl made available while it
// is open is found once it closes, and the address is checked again.
TEST_F(VideoWindowByHand, GalleryHelpersButtonOpensTheHelpersWindow) {
  fixture::NginxServer nginx;
  fixture::write_text_file(nginx.root() / "pic.png", std::string(600, 'p'));
  run([&](VideoHost& host) {
    UiDriver driver;
    fixture::Hand hand;
    host.on_ui([&] {
      use_language("en");
      host.app.slots->gallery_dialog = gallerydlg::new_gallery_dialog(dir_, nginx.url("/pic.png"));
    });
    const auto w = driver.wait_for_window("Download a gallery");
    ASSERT_TRUE(w);
    EXPECT_TRUE(has_text(driver, *w, "Galleries use gallery-dl (about 23 MB, checked against its signature)."));
    const auto helpers = driver.wait_for_node(*w, NodeRole::button, "Helpers...");
    const auto now = driver.wait_for_node(*w, NodeRole::button, "Download Now");
    ASSERT_TRUE(helpers && now);
    EXPECT_LT(helpers->rect.x + helpers->rect.width + 8, now->rect.x) << "at the left, before Download Now";
    EXPECT_EQ(helpers->rect.y, now->rect.y) << "in the row of buttons";
    ASSERT_TRUE(click(driver, hand, *w, NodeRole::button, "Helpers..."));
    ASSERT_TRUE(added_in_helpers(driver, tools::ToolKind::GalleryDl, "/usr/bin/gallery-dl"));
    EXPECT_TRUE(has_text(driver, *w, "gallery-dl can download this gallery's files."))
        << "gallery-dl looked for again once the Helpers window closed";
    EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::button, "Download Now", [](const UiNode& n) { return n.enabled; }));
    ASSERT_TRUE(shot(driver, *w, "gallery-window-helpers.png"));
    ASSERT_TRUE(driver.send_key(*w, "Escape"));
    ASSERT_TRUE(gone(driver, "Download a gallery"));
  });
}

}  // namespace
