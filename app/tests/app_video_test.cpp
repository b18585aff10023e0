// Video and gallery downloads of the App, headless, against Debian's yt-dlp and gallery-dl and a
// local nginx: started like any download, polled into the list entry, asked for through the
// channel ("list" answers bytes, speed and the state), stopped with nothing left behind.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/xattr.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "app/tests/manual_proxy.h"
#include "app/app.h"
#include "app/jobs/jobs.h"
#include "app/list/list_ops.h"
#include "app/shutdown/shutdown.h"
#include "app/step/logic_step.h"
#include "app/tests/test_env.h"
#include "app/video/tool_job.h"
#include "app/video/add_video.h"
#include "app/tests/step_until.h"
#include "app/tests/system_video_tools.h"
#include "core/ascii.h"
#include "core/runtime.h"
#include "ipc/inbox.h"
#include "store/store_file.h"
#include "testing/child_process.h"
#include "testing/media_files.h"
#include "testing/nginx.h"
#include "testing/proxy_servers.h"
#include "tools/process/tool_commands.h"
#include "tools/registry/registry.h"
#include "tools/video/job_status.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void make_media(const fs::path& root) {
  fixture::make_clip(root / "clip.mp4", 4);
  fixture::make_image(root / "pic.png");
  fs::create_directories(root / "slow");
  fs::copy_file(root / "clip.mp4", root / "slow" / "clip.mp4");
}

std::optional<std::string> origin_of(const fs::path& file) {
  char buffer[512];
  const auto n = ::getxattr(file.c_str(), "user.xdg.origin.url", buffer, sizeof buffer);
  if (n < 0) return std::nullopt;
  return std::string(buffer, static_cast<std::size_t>(n));
}

bool xattrs_work(const fs::path& folder) {
  const auto probe = folder / "xattr-probe";
  fixture::write_text_file(probe, "x");
  const bool works = ::setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
  fs::remove(probe);
  return works;
}

// Each test leaves the tools' registry and the process-wide tool settings as it found them, so no
// later test of the process meets its yt-dlp, its proxy or its cookie choice.
class AppVideo : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(std::getenv("XDG_RUNTIME_DIR"));
    // The App's saves reach the Secret Service: this process's unlocked keyring answers them, not
    // a locked one the bus would start on its own and leave to the keyring tests after this one.
    (void)zdtest::start_session_keyring();
    ASSERT_TRUE(tools_.emplace().registered());
    make_media(nginx_.root());
    out_ = fixture::make_temp_folder("app-video");
    auto [sender, receiver] = ipc::handoff_queue();
    sender_.emplace(std::move(sender));
    app_ = app::create_app({.runtime = &runtime_, .requests = std::move(receiver)});
    app_->headless = true;
    app_->settings.automation_api = true;
  }
  void TearDown() override {
    if (app_) {
      // The process-wide copies of the network and cookie settings go back to the defaults'.
      app_->settings.proxy_mode = 0;
      app_->settings.video_cookies.clear();
      app::logic_step(*app_);
      app::drop_app(std::move(app_));
    }
    fs::remove_all(out_);
    tools_.reset();
  }

  template <class Pred>
  bool step_until(Pred done, std::chrono::seconds limit = 90s) {
    return zdtest::step_until(*app_, done, limit, 10ms);
  }

  // The "list" answer's row of the download, through the channel.
  nlohmann::json row(std::uint64_t id) {
    ipc::LaunchRequest request;
    request.query = "list";
    auto [answer_sender, answer_receiver] = ipc::answer_slot();
    EXPECT_TRUE(sender_->send(ipc::HandOff{std::move(request), std::move(answer_sender)}));
    app::logic_step(*app_);
    const auto answer = nlohmann::json::parse(answer_receiver.wait_for(2s).value_or("{}"));
    for (const auto& d : answer.value("downloads", nlohmann::json::array()))
      if (d["id"] == id) return d;
    return {};
  }

  std::uint64_t add(const std::string& path, const fs::path& target) {
    return app::add_item(*app_, {.address = url::Url::parse(nginx_.url(path)).value(), .target = target});
  }

  std::optional<zdtest::SystemVideoTools> tools_;
  fixture::NginxServer nginx_{fixture::NginxServer::Options{.server_extra = "location /slow/ { limit_rate 16k; }"}};
  rt::Runtime runtime_;
  std::optional<ipc::HandOffSender> sender_;
  std::unique_ptr<app::App> app_;
  fs::path out_;
};

TEST_F(AppVideo, VideoJobShowsBytesSpeedAndItsEndInTheList) {
  const auto id = add("/slow/clip.mp4", out_ / "clip.mp4");
  app::find_entry(*app_, id)->item.video = store::VideoSpec{.selector = "b"};
  app::start_download(*app_, id, false);
  ASSERT_TRUE(app::find_entry(*app_, id)->job.has_value()) << app::find_entry(*app_, id)->item.error.value_or("");

  bool saw_speed = false;
  ASSERT_TRUE(step_until([&] {
    const auto r = row(id);
    if (r.value("status", "") == "Downloading" && r.value("speed", 0) > 0 && r.value("downloaded", 0) > 0) saw_speed = true;
    return r.value("status", "") == "Complete";
  })) << row(id).dump();
  EXPECT_TRUE(saw_speed);
  const auto& item = app::find_entry(*app_, id)->item;
  EXPECT_EQ(item.dest, out_ / "clip.mp4");
  EXPECT_EQ(fixture::stream_codecs(item.dest), (std::vector<std::string>{"h264", "aac"}));
  EXPECT_EQ(item.size, fs::file_size(item.dest));
  EXPECT_EQ(row(id)["downloaded"], fs::file_size(item.dest));
  EXPECT_TRUE(std::any_of(item.log.begin(), item.log.end(),
                          [](const store::LogEntry& l) { return l.text == "Started with yt-dlp 2023.03.04 (b)"; }));
}

// The proxy is typed with its login in the address: yt-dlp gets it through its environment and
// signs in to the proxy with it.
TEST_F(AppVideo, VideoRunsGoThroughTheProxyOfTheSettings) {
  const fixture::SquidServer squid(fixture::SquidServer::Options{.user = fixture::ProxyUser{"alice", "S3CRET"}});
  zdtest::use_manual_proxy(app_->settings, "alice:S3CRET@127.0.0.1", squid.port());
  // The logic step hands the settings' network choices to the tools' runner before the run starts.
  app::logic_step(*app_);
  const auto id = add("/clip.mp4", out_ / "clip.mp4");
  app::find_entry(*app_, id)->item.video = store::VideoSpec{.selector = "b"};
  app::start_download(*app_, id, false);
  ASSERT_TRUE(app::find_entry(*app_, id)->job.has_value()) << app::find_entry(*app_, id)->item.error.value_or("");
  ASSERT_TRUE(step_until([&] { return row(id).value("status", "") == "Complete"; }))
      << row(id).dump() << app::find_entry(*app_, id)->item.error.value_or("");
  EXPECT_TRUE(step_until([&] { return squid.access_log().find("/clip.mp4") != std::string::npos; }, 30s))
      << squid.access_log();
}

// The browser of the video-cookie setting reaches yt-dlp: with no such browser profile here, the
// run fails on reading its cookies.
TEST_F(AppVideo, TheBrowserCookieSettingReachesTheTools) {
  app_->settings.video_cookies = " Firefox ";
  app_->settings.video_cookies_profile = "Work";
  app::logic_step(*app_);
  EXPECT_EQ(proc::cookie_source(), (proc::CookieSource{"firefox", "Work"}));
  const auto id = add("/clip.mp4", out_ / "clip.mp4");
  app::find_entry(*app_, id)->item.video = store::VideoSpec{.selector = "b"};
  app::start_download(*app_, id, false);
  ASSERT_TRUE(step_until([&] { return !app::find_entry(*app_, id)->job.has_value(); }));
  const auto& item = app::find_entry(*app_, id)->item;
  EXPECT_EQ(item.status, store::DownloadStatus::error);
  EXPECT_NE(ascii::lower(item.error.value_or("")).find("firefox"), std::string::npos) << item.error.value_or("");

  app_->settings.video_cookies.clear();
  app::logic_step(*app_);
  EXPECT_EQ(proc::cookie_source(), std::nullopt);
}

// A stop is a pause: the part file stays, a file beside it that the job did not write too, and the
// next start goes on under the same name.
TEST_F(AppVideo, StoppedVideoGoesOnUnderItsNameAndAGalleryCompletes) {
  const auto id = add("/slow/clip.mp4", out_ / "stopped.mp4");
  app::find_entry(*app_, id)->item.video = store::VideoSpec{.selector = "b"};
  app::start_download(*app_, id, false);
  ASSERT_TRUE(step_until([&] { return app::find_entry(*app_, id)->item.downloaded > 0; }));
  fixture::write_text_file(out_ / "stopped.pdf", "not the job's");
  app::stop_job(*app::find_entry(*app_, id));
  ASSERT_TRUE(step_until([&] { return !app::find_entry(*app_, id)->job.has_value(); }));
  EXPECT_EQ(app::find_entry(*app_, id)->item.status, store::DownloadStatus::stopped);
  const std::vector<std::string> paused = {".stopped.mp4.vorq", "stopped.pdf"};
  EXPECT_TRUE(step_until([&] { return fixture::folder_names(out_) == paused; }, 20s)) << testing::PrintToString(fixture::folder_names(out_));
  EXPECT_EQ(fixture::folder_names(out_ / ".stopped.mp4.vorq"), (std::vector<std::string>{"stopped.mp4.part"}));

  app::start_download(*app_, id, false);
  ASSERT_TRUE(step_until([&] { return !app::find_entry(*app_, id)->job.has_value(); }));
  const auto& video = app::find_entry(*app_, id)->item;
  ASSERT_EQ(video.status, store::DownloadStatus::complete) << video.error.value_or("");
  EXPECT_EQ(video.dest, out_ / "stopped.mp4");
  EXPECT_EQ(fixture::read_text_file(out_ / "stopped.mp4"), fixture::read_text_file(nginx_.root() / "clip.mp4"));
  EXPECT_EQ(fixture::folder_names(out_), (std::vector<std::string>{"stopped.mp4", "stopped.pdf"}));
  fs::remove(out_ / "stopped.mp4");
  fs::remove(out_ / "stopped.pdf");

  const auto gallery = add("/pic.png", out_ / "pics");
  app::find_entry(*app_, gallery)->item.gallery = store::GallerySpec{};
  app::start_download(*app_, gallery, false);
  ASSERT_TRUE(step_until([&] { return app::find_entry(*app_, gallery)->item.status == store::DownloadStatus::complete; }));
  const auto& item = app::find_entry(*app_, gallery)->item;
  EXPECT_GT(item.downloaded, 0u);
  EXPECT_TRUE(std::any_of(item.log.begin(), item.log.end(), [](const store::LogEntry& l) {
    return l.text == "gallery-dl saved 1 files (0 already there)";
  }));
  EXPECT_EQ(std::distance(fs::directory_iterator(out_ / "pics"), fs::directory_iterator()), 1);
  if (xattrs_work(out_)) {
    // The saved file carries the page's address, not only its folder.
    for (const auto& saved : fs::directory_iterator(out_ / "pics")) EXPECT_EQ(origin_of(saved.path()), nginx_.url("/pic.png"));
  }
}

// A finished video and the subtitle file beside it both carry the page's address; a subtitle
// language the site does not have becomes a note and a log line.
TEST_F(AppVideo, FinishedVideoMarksItsSubtitlesAndNotesTheMissingOnes) {
  if (!xattrs_work(out_)) GTEST_SKIP() << "no user xattrs here";
  struct NoRetryWait {
    NoRetryWait() { ::setenv("VORQ_SUBS_RETRY_SECS", "0", 1); }
    ~NoRetryWait() { ::unsetenv("VORQ_SUBS_RETRY_SECS"); }
  } no_wait;
  fixture::write_text_file(nginx_.root() / "clip.en.vtt", "WEBVTT\n\n00:00.000 --> 00:01.000\nHello\n");
  fixture::write_text_file(nginx_.root() / "page.html",
                           "<html><head><title>Clip page</title></head><body>\n<video src=\"clip.mp4\">"
                           "<track kind=\"subtitles\" src=\"clip.en.vtt\" srclang=\"en\">"
                           "<track kind=\"subtitles\" src=\"gone.vtt\" srclang=\"fr\"></video>\n</body></html>\n");
  const auto id = add("/page.html", out_ / "clip.mp4");
  app::find_entry(*app_, id)->item.video = store::VideoSpec{.selector = "b", .subs = {.langs = {"en", "fr"}}};
  app::find_entry(*app_, id)->subtitle_notes = {"an earlier run's note"};
  app::start_download(*app_, id, false);
  ASSERT_TRUE(app::find_entry(*app_, id)->job.has_value()) << app::find_entry(*app_, id)->item.error.value_or("");
  ASSERT_TRUE(step_until([&] { return !app::find_entry(*app_, id)->job.has_value(); }));

  const auto& entry = *app::find_entry(*app_, id);
  ASSERT_EQ(entry.item.status, store::DownloadStatus::complete) << entry.item.error.value_or("");
  const auto page = nginx_.url("/page.html");
  std::vector<std::string> names;
  for (const auto& file : fs::directory_iterator(out_)) {
    names.push_back(file.path().filename().string());
    EXPECT_EQ(origin_of(file.path()), page) << names.back();
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"clip.en.srt", "clip.mp4"}));  // ffmpeg turned the subtitles to SRT
  ASSERT_EQ(entry.subtitle_notes.size(), 1u);
  EXPECT_EQ(entry.subtitle_notes[0], "Subtitles in fr couldn't be downloaded: HTTP Error 404: Not Found");
  EXPECT_TRUE(std::any_of(entry.item.log.begin(), entry.item.log.end(),
                          [&](const store::LogEntry& l) { return l.text == entry.subtitle_notes[0]; }));
}

// The same video looked up twice and added for later beside a file of its name, then its sound:
// each takes a name of its own, numbered once, and the sound's run leaves the videos as they were.
TEST_F(AppVideo, EachVideoAndItsSoundKeepAFileOfTheirOwn) {
  const auto page = nginx_.url("/clip.mp4");
  fixture::write_text_file(out_ / "clip.mp4", "someone's own file");
  const auto add = [&](const char* name, const char* selector) {
    return app::add_video(*app_, {.page = page, .folder = out_, .file_name = name, .selector = selector, .start_now = false})
        .value();
  };
  const auto first = add("clip.mp4", "b");
  const auto second = add("clip.mp4", "b");
  EXPECT_EQ(app::find_entry(*app_, first)->item.dest, out_ / "clip (1).mp4");
  EXPECT_EQ(app::find_entry(*app_, second)->item.dest, out_ / "clip (2).mp4");
  const auto finish = [&](std::uint64_t id) {
    app::start_download(*app_, id, false);
    ASSERT_TRUE(step_until([&] { return !app::find_entry(*app_, id)->job.has_value(); }));
    const auto& item = app::find_entry(*app_, id)->item;
    ASSERT_EQ(item.status, store::DownloadStatus::complete) << item.error.value_or("");
  };
  finish(first);
  finish(second);
  const std::string video = fixture::read_text_file(nginx_.root() / "clip.mp4");
  for (const char* name : {"clip (1).mp4", "clip (2).mp4"}) EXPECT_EQ(fixture::read_text_file(out_ / name), video) << name;

  const auto sound = add("clip.mp3", "mp3:0");
  finish(sound);
  EXPECT_EQ(app::find_entry(*app_, sound)->item.dest, out_ / "clip.mp3");
  EXPECT_EQ(fixture::stream_codecs(out_ / "clip.mp3"), (std::vector<std::string>{"mp3"}));
  EXPECT_EQ(fixture::read_text_file(out_ / "clip.mp4"), "someone's own file");
  for (const char* name : {"clip (1).mp4", "clip (2).mp4"}) EXPECT_EQ(fixture::read_text_file(out_ / name), video) << name;
  EXPECT_EQ(fixture::folder_names(out_),
            (std::vector<std::string>{"clip (1).mp4", "clip (2).mp4", "clip.mp3", "clip.mp4"}));
  for (const auto id : {first, second, sound}) {
    const auto& item = app::find_entry(*app_, id)->item;
    EXPECT_EQ(item.status, store::DownloadStatus::complete) << item.dest;
    EXPECT_TRUE(fs::exists(item.dest)) << item.dest;
  }
}

// The one conversion of a tool job's status into the engine's progress form, which the list and
// the progress window read.
TEST(ToolProgress, ATrackedJobReadsLikeAnEngineDownload) {
  using download::DownloadStage;
  const auto at = std::chrono::system_clock::now();
  struct Case {
    const char* name;
    video::JobStatus status;
    bool with_path;
    DownloadStage stage;
    std::vector<state::SavedSegment> segments;
    std::optional<fs::path> path;
    std::optional<std::string> error;
  };
  const Case cases[] = {
      {"running, size known", {.total = 100, .state = video::Running{}, .downloaded = 40}, true, DownloadStage::Downloading,
       {{0, 40, 100}}, std::nullopt, std::nullopt},
      {"running past the estimate", {.total = 100, .state = video::Running{}, .downloaded = 150}, true,
       DownloadStage::Downloading, {{0, 100, 100}}, std::nullopt, std::nullopt},
      {"running, size unknown", {.state = video::Running{}, .downloaded = 50}, true, DownloadStage::Downloading, {},
       std::nullopt, std::nullopt},
      {"a video done", {.total = 10, .state = video::Done{"/d/v.mp4"}, .downloaded = 10}, true, DownloadStage::Complete,
       {{0, 10, 10}}, fs::path("/d/v.mp4"), std::nullopt},
      {"a gallery done", {.state = video::Done{"/d/album"}, .downloaded = 3}, false, DownloadStage::Complete, {},
       std::nullopt, std::nullopt},
      {"failed", {.state = video::Failed{"HTTP Error 403"}}, true, DownloadStage::Failed, {}, std::nullopt,
       "HTTP Error 403"},
      {"stopped", {.state = video::Stopped{}}, true, DownloadStage::Stopped, {}, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto status = c.status;
    status.log = {{at, "first"}, {at, "second"}};
    const auto p = app::progress_from_status(status, c.with_path);
    EXPECT_EQ(p.stage, c.stage);
    EXPECT_EQ(p.segments, c.segments);
    EXPECT_EQ(p.downloaded, status.downloaded);
    EXPECT_EQ(p.size, status.total);
    EXPECT_EQ(p.path, c.path);
    EXPECT_EQ(p.error_text, c.error);
    ASSERT_EQ(p.messages.size(), 2u);
    EXPECT_EQ(p.messages[1].text, "second");
    EXPECT_EQ(p.messages[1].seq, 2u);
  }
}

}  // namespace
