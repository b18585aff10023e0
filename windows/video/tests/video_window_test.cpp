// The video window in a small main window under a private X server, with sample translations and
// answers made here (no yt-dlp runs): the formats of one video and a playlist's entries drawn,
// chosen and ticked through the test driver in English, Arabic and Japanese, light and dark; the
// file name follows the chosen format, Cancel closes. Screenshots go to the artefacts folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/actions/action_window.h"
#include "app/actions/run_action.h"
#include "app/app.h"
#include "app/texts/ui_language.h"
#include "store/category_model.h"
#include "store/new_item.h"
#include "testing/ui_driver.h"
#include "ui/renderer/start_loop.h"
#include "ui/text/ui_translation.h"
#include "ui/theme/apply_theme.h"
#include "ui/theme/current_theme.h"
#include "ui/theme/theme_selection.h"
#include "ui/tests/x_window_test.h"
#include "ui/window/window_options.h"
#include "ui/window/window_shell.h"
#include "app/texts/number_texts.h"
#include "i18n/placeholders.h"
#include "windows/video/video_page_window.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using fixture::UiDriver;
using fixture::UiNode;
using fixture::UiWindow;
using widgets::NodeRole;

constexpr auto kDeadline = 20s;

// Sample translations in each script (no translation ships with the program yet).
constexpr std::string_view kArabic =
    "@id\tlanguage.name\tالعربية\n"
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

void use_language(const char* code) {
  static const bool installed = [] {
    std::vector<intl::CatalogueSource> sources{{"ar", {}, kArabic}, {"ja", {}, kJapanese}};
    return i18n::install_catalogue(intl::Catalogue::build(std::move(sources), {"ar", "ja"}).catalogue);
  }();
  (void)installed;
  i18n::set_language(i18n::catalogue().find_language(code).index);
}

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
  info.subtitles = {{"en", "English"}, {"ja", "Japanese"}};
  videodlg::apply_lookup_result(d, info, "en");
  return d;
}

bool wait_for(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + kDeadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// The main window: an App whose video slot the script fills; each frame runs the video window as
// the main window's dialog pass does.
class VideoHost : public window::AppFrame {
 public:
  using Script = std::function<void(VideoHost&)>;
  explicit VideoHost(Script script) : script_(std::move(script)) {}
  ~VideoHost() override {
    if (thread_.joinable()) thread_.join();
  }
  void logic_step() override {}
  void ui_update() override {
    window::repaint_after(20ms);
    std::vector<std::packaged_task<void()>> tasks;
    {
      std::lock_guard lock(mutex_);
      tasks.swap(tasks_);
    }
    for (auto& t : tasks) t();
    text::set_ui_language(&i18n::catalogue(), i18n::current_language());
    videodlg::run_video_page_window(app);
    if (++frames == 3)
      thread_ = std::thread([this] {
        script_(*this);
        done_ = true;
        window::wake_ui();
      });
    if (done_) window::request_close();
  }
  template <class F>
  auto on_ui(F fn) -> decltype(fn()) {
    std::packaged_task<decltype(fn())()> task(std::move(fn));
    auto result = task.get_future();
    {
      std::lock_guard lock(mutex_);
      tasks_.emplace_back([&task] { task(); });
    }
    window::wake_ui();
    return result.get();
  }
  std::string tr(std::string_view english) {
    return on_ui([english] { return std::string(i18n::tr(english)); });
  }

  app::App app;  // UI thread
  int frames = 0;

 private:
  Script script_;
  std::mutex mutex_;
  std::vector<std::packaged_task<void()>> tasks_;
  std::thread thread_;
  std::atomic<bool> done_{false};
};

class VideoWindowTest : public zdtest::XWindowTest<> {
 protected:
  VideoWindowTest() : XWindowTest("video-window", true) {}
  // The sample catalogue is installed before anything builds the program's own.
  void SetUp() override {
    XWindowTest::SetUp();
    use_language("en");
  }
  void TearDown() override {
    use_language("en");
    (void)theme::exchange_dark_mode(false);
    XWindowTest::TearDown();
  }
  void run(const VideoHost::Script& script) {
    window::MainWindowInputs in;
    in.version = "0.5.2";
    window::WindowOptions options = window::main_window_options(in);
    options.position = window::Point{10, 10};
    const auto ran = renderer::run_with_fallback(
        {{renderer::kOpenGl, renderer::kAnyAdapter}, false, false, renderer::RendererReason::testing_override}, options,
        window::ShellSwitches{},
        [&](const window::CreationContext&, const std::string&,
            renderer::RendererCode) -> std::expected<std::unique_ptr<window::AppFrame>, std::string> {
          return std::make_unique<VideoHost>(script);
        });
    ASSERT_TRUE(ran) << ran.error();
  }
  static fs::path artefact(const std::string& name) {
    const fs::path dir = ZD_VIDEO_ARTEFACTS;
    fs::create_directories(dir);
    return dir / name;
  }
  // A screenshot a couple of frames after the nodes read, so that what they say is on the screen.
  static bool shot(UiDriver& driver, const UiWindow& w, const std::string& name) {
    const auto frames = [&] {
      for (const UiWindow& o : driver.windows())
        if (o.title == w.title) return o.frames;
      return std::uint64_t{0};
    };
    const std::uint64_t seen = frames();
    wait_for([&] { return frames() >= seen + 2; });
    return driver.screenshot(w, artefact(name));
  }
  static bool gone(UiDriver& driver, std::string_view title) {
    return wait_for(
        [&] { return std::ranges::none_of(driver.windows(), [&](const UiWindow& w) { return w.title == title; }); });
  }
  static bool has_text(UiDriver& driver, const UiWindow& w, const std::string& text) {
    return driver.wait_for_node(w, NodeRole::text, text).has_value();
  }
  // The name a caption gives the box beside it: without its colon.
  static std::string box_name(std::string caption) {
    while (!caption.empty() && (caption.back() == ':' || caption.back() == ' ')) caption.pop_back();
    return caption;
  }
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
          window::for_each_open_window([](ImGuiContext* ui, SDL_Window*) {
            theme::apply_visuals(ui);
            theme::sync_ctx_style(ui);
          });
          host.app.video_dialog = app::VideoWindow{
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
          EXPECT_EQ(host.on_ui([&] { return host.app.video_dialog->dialog->playlist->checked; }),
                    (std::vector<bool>{false, true, false, true}));
        } else {
          // Choosing the second format proposes its file name.
          ASSERT_TRUE(driver.press(*w, rows[1]));
          ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::list_option, rows[1].name,
                                           [](const UiNode& n) { return n.selected.value_or(false); }));
          EXPECT_EQ(host.on_ui([&] { return host.app.video_dialog->dialog->choice; }), 1u);
        }
        ASSERT_TRUE(shot(
            driver, *w, fmt::format("video-window-{}-{}-{}.png", playlist ? "playlist" : "formats", r.language, look)));
        if (std::string_view(r.language) == "en" && !playlist) {
          // "Helpers..." opens the Helpers window over this one; Escape closes it alone.
          ASSERT_TRUE(driver.press(*w, *driver.wait_for_node(*w, NodeRole::button, "Helpers...")));
          const auto panel = driver.wait_for_window("Helpers");
          ASSERT_TRUE(panel);
          ASSERT_TRUE(driver.wait_for_node(*panel, NodeRole::button, "Use another program..."));
          ASSERT_TRUE(driver.send_key(*panel, "Escape"));
          ASSERT_TRUE(gone(driver, "Helpers"));
          EXPECT_TRUE(host.on_ui([&] { return host.app.video_dialog && !host.app.video_dialog->dialog->helper_panel; }));
        }
        const auto cancel = driver.wait_for_node(*w, NodeRole::button, host.tr("Cancel"));
        ASSERT_TRUE(cancel);
        ASSERT_TRUE(driver.press(*w, *cancel));
        ASSERT_TRUE(gone(driver, title));
        EXPECT_FALSE(host.on_ui([&] { return host.app.video_dialog.has_value(); }));
      }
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
      host.app.video_dialog =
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
      const auto answer = driver.wait_for_node(*ask, NodeRole::button, agree ? "Yes" : "No");
      ASSERT_TRUE(answer);
      ASSERT_TRUE(driver.press(*ask, *answer));
      ASSERT_TRUE(gone(driver, "Add many downloads"));
      if (!agree) EXPECT_TRUE(host.on_ui([&] { return host.app.video_dialog.has_value() && host.app.items.empty(); }));
    }
    ASSERT_TRUE(gone(driver, "Download video from a page"));
    EXPECT_EQ(host.on_ui([&] { return host.app.items.size(); }), 501u);
    EXPECT_EQ(host.on_ui([&] { return host.app.queues.front().items.size(); }), 501u);
  });
}

}  // namespace
