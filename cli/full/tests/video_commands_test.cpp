// The video, gallery and playlist commands end to end: Debian's yt-dlp, ffmpeg and gallery-dl
// registered in a temporary data folder, a local nginx serving clips ffmpeg made, a page with a
// <video> tag, an RSS feed with enclosures and a direct image.

#include "cli/full/full_commands.h"
#include "cli/run.h"
#include "cli/full/video_commands.h"

#include "cli/tests/fakes.h"
#include "testing/child_process.h"
#include "testing/media_files.h"
#include "testing/nginx.h"
#include "testing/temp_folder.h"
#include "tools/registry/registry.h"

#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <sstream>

namespace cli {
namespace {

namespace fs = std::filesystem;

struct MediaRan {
  int status;
  std::string out;
  std::string err;
};

// Expects one JSON document per line; parse() throws on a blank or plain text line, which fails
// the test. A final newline adds no entry, so "{}\n{}\n" gives two. Empty text gives an empty
// vector, on which front() and back() must not be called.
std::vector<nlohmann::json> json_lines(const std::string& text) {
  std::vector<nlohmann::json> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
  return out;
}

class VideoCommands : public ::testing::Test {
 protected:
  // Clip and image are made once because the tests only copy them; each test's own web root gets
  // fresh copies in SetUp().
  static void SetUpTestSuite() {
    media_ = new fixture::TempFolder("cli-media");
    fixture::make_clip(media_->path() / "clip.mp4", 2);
    fixture::make_image(media_->path() / "pic.png");
  }
  static void TearDownTestSuite() {
    delete media_;
    media_ = nullptr;
  }
  void SetUp() override {
    // The user's values are saved and cleared first, so that the data folder can come from nowhere
    // but the VORQ_DATA_DIR set below.
    for (const char* name : {"VORQ_DATA_DIR", "HOME", "XDG_DATA_HOME"}) {
      if (const char* v = std::getenv(name)) saved_.emplace_back(name, v);
      ::unsetenv(name);
    }
    ::setenv("VORQ_DATA_DIR", (root_ / "data").c_str(), 1);
    // Asked after VORQ_DATA_DIR is set, so the three programs are registered under this test's
    // root_. If one of the assertions fails, GoogleTest skips the test body but still runs
    // TearDown(), which puts the environment back.
    const auto tools = tools::tools_folder().value();
    ASSERT_TRUE(tools::register_program(tools, tools::ToolKind::YtDlp, "/usr/bin/yt-dlp"));
    ASSERT_TRUE(tools::register_program(tools, tools::ToolKind::Ffmpeg, "/usr/bin/ffmpeg"));
    ASSERT_TRUE(tools::register_program(tools, tools::ToolKind::GalleryDl, "/usr/bin/gallery-dl"));
    for (const char* name : {"clip.mp4", "pic.png"}) fs::copy_file(media_->path() / name, nginx_.root() / name);
    fs::copy_file(media_->path() / "clip.mp4", nginx_.root() / "clip2.mp4");
    fixture::write_text_file(nginx_.root() / "clip.en.vtt", "WEBVTT\n\n00:00.000 --> 00:01.000\nHello\n");
    fixture::write_text_file(nginx_.root() / "page.html",
                             "<html><head><title>A/B: test clip</title></head><body>\n<video src=\"clip.mp4\">"
                             "<track kind=\"subtitles\" src=\"clip.en.vtt\" srclang=\"en\"></video>\n</body></html>\n");
    std::string items;
    // Each entry is file and title, split at the bar: "clip2.mp4|Three" becomes the address
    // /clip2.mp4 with the title Three. missing.mp4 is never put in the web root, so the second
    // item is the one that fails to download.
    for (const char* item : {"clip.mp4|One", "missing.mp4|Two", "clip2.mp4|Three"}) {
      const std::string text = item;
      const auto bar = text.find('|');
      items += "<item><title>" + text.substr(bar + 1) + "</title><enclosure url=\"" + nginx_.url("/" + text.substr(0, bar)) +
               "\" type=\"video/mp4\" length=\"1\"/><guid>" + text.substr(bar + 1) + "</guid></item>\n";
    }
    fixture::write_text_file(nginx_.root() / "feed.xml", "<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel>"
                                                         "<title>..</title>\n" + items + "</channel></rss>\n");
    out_ = root_ / "out";
    fs::create_directories(out_);
  }
  void TearDown() override {
    ::unsetenv("VORQ_DATA_DIR");
    // Only variables that were set are in saved_; the others stay unset, as they were before the
    // test. VORQ_DATA_DIR is cleared first, so its old value, if any, wins here.
    for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
  }
  MediaRan run_with(const std::vector<std::string>& args, std::function<std::unique_ptr<PassTimer>()> make_timer = {}) {
    testing::CapturedConsole c;
    Services services;
    services.full_commands = run_full_command;
    services.console = &c.console;
    // Empty unless a test passes its own timer, as the pause test does to press Ctrl+C at a chosen
    // moment.
    services.make_timer = std::move(make_timer);
    const int status = run(args, services);
    return {status, c.out.str(), c.err.str()};
  }

  static fixture::TempFolder* media_;  // made once for the suite
  const fixture::TempFolder folder_{"cli-video"};
  const fs::path root_ = folder_.path();
  // The order of these members matters: nginx_ takes the log path when it is built, so logs_ and
  // access_log_ come before it. Destruction runs the other way, so the server object goes before
  // the folder it logs to.
  const fixture::TempFolder logs_{"cli-video-logs"};
  const fs::path access_log_ = logs_.path() / "access.log";
  // Files under /slow/ are sent at 4 KB a second, which leaves time to interrupt a download. The
  // log line holds path, status and Range header, such as "/clip.mp4|206|bytes=4096-", from which
  // a test can tell a resumed request.
  fixture::NginxServer nginx_{fixture::NginxServer::Options{
      .server_extra = "location /slow/ { limit_rate 4k; } access_log " + access_log_.string() + " ranges;",
      .http_extra = "log_format ranges '$uri|$status|$http_range';"}};
  fs::path out_;
  std::vector<std::pair<std::string, std::string>> saved_;
};
fixture::TempFolder* VideoCommands::media_ = nullptr;

// Ticks every 50 ms and presses Ctrl+C once, as soon as the folder holds a part file with data.
class CtrlCOnAPart final : public PassTimer {
 public:
  explicit CtrlCOnAPart(fs::path folder) : folder_(std::move(folder)) {}
  // The first call ticks at once, later ones after 50 ms. Once pressed_ is set it returns nothing
  // but ticks, so the command sees a single interrupt however long it takes to stop.
  asio::awaitable<Wake> next() override {
    if (std::exchange(first_, false)) co_return Wake::Tick;
    asio::steady_timer wait(co_await asio::this_coro::executor, std::chrono::milliseconds(50));
    co_await wait.async_wait(asio::use_awaitable);
    if (!pressed_ && has_data()) {
      pressed_ = true;
      co_return Wake::Interrupt;
    }
    co_return Wake::Tick;
  }
  std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }

 private:
  // The folder may not exist yet when the first ticks come. With the error_code overloads that
  // ends the loop and gives false instead of throwing out of the coroutine.
  bool has_data() const {
    std::error_code ec;
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->path().extension() == ".part" && fs::file_size(it->path(), ec) > 0) return true;
    }
    return false;
  }
  fs::path folder_;
  bool first_ = true;
  bool pressed_ = false;
};

TEST(VideoCommandParts, SubsRangesAndFreeNames) {
  // Names are trimmed and put in lower case, while empty entries and "none" are dropped, so "none"
  // alone leaves no language at all.
  EXPECT_EQ(parse_subs(" en, none ,,ALL, fr ", true, false), (video::Subs{{"en", "all", "fr"}, true, false}));
  EXPECT_EQ(parse_subs("none", false, false).langs.size(), 0u);
  // From 0, five entries are five entries; huge numbers saturate instead of wrapping.
  EXPECT_EQ(playlist_range(0, 5), (ItemRange{1, 5}));
  // The last entry is from + count - 1, here 51 + 50 - 1 = 100.
  EXPECT_EQ(playlist_range(51, 50), (ItemRange{51, 100}));
  // A count of 0 still gives one entry, so the range never ends before it starts.
  EXPECT_EQ(playlist_range(7, 0), (ItemRange{7, 7}));
  // Without saturation UINT64_MAX - 1 + 10 - 1 would wrap round to 7, an end far below the start.
  EXPECT_EQ(playlist_range(UINT64_MAX - 1, 10), (ItemRange{UINT64_MAX - 1, UINT64_MAX}));
  EXPECT_EQ(playlist_range(3, std::nullopt), (ItemRange{3, std::nullopt}));

  const fixture::TempFolder temp("cli-free");
  const auto& folder = temp.path();
  // Names are compared without extension and without regard to case: Clip.webm takes "clip", the
  // file without extension takes "clip (1)", so the first free name is "clip (2)".
  fixture::write_text_file(folder / "Clip.webm", "x");
  fixture::write_text_file(folder / "clip (1)", "x");
  EXPECT_EQ(free_video_path(folder, "clip.mp4"), folder / "clip (2).mp4");
}

TEST_F(VideoCommands, InfoListsChoicesAndSubtitlesThenGetDownloadsWithProgress) {
  const auto text = run_with({"video-info", nginx_.url("/page.html")});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("  MP4    -f \"0\"\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("  Audio only MP3 VBR    -f \"mp3:0\"\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("subtitles:\n  en    --subs en\n"), std::string::npos) << text.out;

  const auto json = run_with({"--json", "video-info", nginx_.url("/page.html")});
  ASSERT_EQ(json.status, 0);
  const auto info = nlohmann::json::parse(json.out);
  EXPECT_EQ(info["choices"][0]["format"], "0");
  EXPECT_EQ(info["subtitles"][0], (nlohmann::json{{"automatic", false}, {"code", "en"}, {"name", "en"}}));

  const auto got = run_with({"--json", "video-get", nginx_.url("/page.html"), "-o", out_.string(), "--subs", "en"});
  ASSERT_EQ(got.status, 0) << got.out << got.err;
  const auto lines = json_lines(got.out);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.front()["event"], "progress");
  const auto& done = lines.back();
  EXPECT_EQ(done["event"], "done");
  const fs::path path = done["path"].get<std::string>();
  // The title's slash and colon never reach the file system as such.
  EXPECT_EQ(path.parent_path(), out_);
  EXPECT_EQ(path.extension(), ".mp4");
  EXPECT_EQ(fixture::stream_codecs(path), (std::vector<std::string>{"h264", "aac"}));
  ASSERT_EQ(done["subtitles"].size(), 1u);
  // The page offers the subtitles as .vtt, but they must arrive as .srt.
  EXPECT_EQ(fs::path(done["subtitles"][0].get<std::string>()).extension(), ".srt");

  const auto mp3 = run_with({"video-get", nginx_.url("/clip.mp4"), "-o", out_.string(), "-f", "mp3:128"});
  ASSERT_EQ(mp3.status, 0) << mp3.err;
  EXPECT_EQ(mp3.out, "saved " + (out_ / "clip.mp3").string() + "\n");
  EXPECT_EQ(fixture::stream_codecs(out_ / "clip.mp3"), (std::vector<std::string>{"mp3"}));

  // video-get refuses a feed instead of picking an entry from it, and the error quotes the list's
  // title, here "..".
  const auto list = run_with({"video-get", nginx_.url("/feed.xml"), "-o", out_.string()});
  EXPECT_EQ(list.status, 1);
  EXPECT_NE(list.err.find("the address is a list of videos (..)"), std::string::npos) << list.err;

  // A page's title with terminal sequences in it reaches the terminal escaped.
  fixture::write_text_file(nginx_.root() / "evil.html",
                           "<html><head><title>\x1b]0;owned\x07Red \x1b[31mclip\x1b[2J</title></head><body>\n"
                           "<video src=\"clip.mp4\"></video>\n</body></html>\n");
  const auto evil = run_with({"video-info", nginx_.url("/evil.html")});
  ASSERT_EQ(evil.status, 0) << evil.err;
  EXPECT_EQ(evil.out.find('\x1b'), std::string::npos) << evil.out;
  // The expected text holds a backslash, an x and two digits where the title had one control byte:
  // ESC becomes the four characters \x1b and BEL becomes \x07. Printable characters pass
  // unchanged.
  EXPECT_TRUE(evil.out.starts_with("\\x1b]0;owned\\x07Red \\x1b[31mclip\\x1b[2J")) << evil.out;
}

TEST_F(VideoCommands, CtrlCPausesAndTheNextRunGoesOnIntoTheSameFile) {
  fs::create_directories(nginx_.root() / "slow");
  fs::copy_file(media_->path() / "clip.mp4", nginx_.root() / "slow" / "clip.mp4");
  // The timer watches the download's own folder and interrupts once a part there has data. Format
  // "b" is yt-dlp's best single file with both sound and picture, so there is one part to resume
  // instead of two streams to merge.
  const auto paused = run_with({"video-get", nginx_.url("/slow/clip.mp4"), "-o", out_.string(), "-f", "b"},
                               [this] { return std::make_unique<CtrlCOnAPart>(out_ / ".clip.mp4.vorq"); });
  ASSERT_EQ(paused.status, 0) << paused.err;
  EXPECT_EQ(paused.out, "paused. the same command goes on with " + (out_ / "clip.mp4").string() + "\n");
  // yt-dlp's part waits in the download's own folder beside the target.
  ASSERT_TRUE(fs::exists(out_ / ".clip.mp4.vorq" / "clip.mp4.part"));
  // Read before the second run, which uses up the part and removes its folder.
  const auto part_size = fs::file_size(out_ / ".clip.mp4.vorq" / "clip.mp4.part");

  // The address differs from the first run's, without the speed limit, but leads to the same
  // target name, so the waiting part is picked up.
  const auto json = run_with({"--json", "video-get", nginx_.url("/clip.mp4"), "-o", out_.string(), "-f", "b"});
  ASSERT_EQ(json.status, 0) << json.out << json.err;
  EXPECT_EQ(json_lines(json.out).back()["path"], (out_ / "clip.mp4").string());
  EXPECT_EQ(fixture::read_text_file(out_ / "clip.mp4"), fixture::read_text_file(media_->path() / "clip.mp4"));
  // Equal contents alone would also pass after a full download. A 206 answer to a range starting
  // at exactly the part's size shows that the run went on from there.
  EXPECT_NE(fixture::read_text_file(access_log_).find("/clip.mp4|206|bytes=" + std::to_string(part_size) + "-"),
            std::string::npos)
      << fixture::read_text_file(access_log_);
  EXPECT_FALSE(fs::exists(out_ / ".clip.mp4.vorq"));
}

TEST_F(VideoCommands, PlaylistListedInRangeAndDownloadedOneAfterAnother) {
  const auto listed = run_with({"--json", "playlist-info", nginx_.url("/feed.xml"), "--from", "0", "--count", "2"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  const auto lines = json_lines(listed.out);
  // Two entries and a closing summary: --from 0 --count 2 covers entries 1 and 2, while the
  // summary's total still counts all 3.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]["title"], "One");
  EXPECT_EQ(lines[1]["index"], 2);
  EXPECT_EQ(lines[2], (nlohmann::json{{"capped", false}, {"listed", 2}, {"title", ".."}, {"total", 3}}));

  const auto text = run_with({"playlist-info", nginx_.url("/feed.xml"), "--from", "3"});
  ASSERT_EQ(text.status, 0);
  EXPECT_NE(text.out.find("     3     --:--  Three  " + nginx_.url("/clip2.mp4")), std::string::npos) << text.out;
  EXPECT_EQ(text.err, "..: 1 listed of 3\n");

  // The failure of the second video must not stop the third from being saved; it shows in the exit
  // status and in the closing count.
  const auto got = run_with({"playlist-get", nginx_.url("/feed.xml"), "-o", out_.string(), "-f", "b"});
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.err, "Error: 1 of 3 videos failed\n");
  // The list's title ".." is no folder name: the list's folder stays inside the output folder.
  const fs::path folder = out_ / "download";
  EXPECT_NE(got.out.find("[1/3] saved " + (folder / "One.mp4").string() + "\n"), std::string::npos) << got.out;
  EXPECT_NE(got.out.find("[2/3] failed: Two (Failed(\""), std::string::npos) << got.out;
  EXPECT_NE(got.out.find("[3/3] saved " + (folder / "Three.mp4").string() + "\n"), std::string::npos) << got.out;
  EXPECT_EQ(fixture::stream_codecs(folder / "Three.mp4"), (std::vector<std::string>{"h264", "aac"}));
}

TEST_F(VideoCommands, GalleryImagesCountedAndUnsupportedAddressesRefused) {
  const auto got = run_with({"--json", "gallery-get", nginx_.url("/pic.png"), "-o", out_.string()});
  ASSERT_EQ(got.status, 0) << got.out << got.err;
  // Parsing the whole output as one document also checks that nothing else is printed there; the
  // count of saved files goes to standard error.
  const auto done = nlohmann::json::parse(got.out);
  const fs::path folder = done["folder"].get<std::string>();
  EXPECT_EQ(folder.parent_path(), out_);
  EXPECT_GT(done["bytes"].get<std::uint64_t>(), 0u);
  EXPECT_NE(got.err.find("gallery-dl saved 1 files (0 already there)\n"), std::string::npos) << got.err;

  const auto refused = run_with({"gallery-get", nginx_.url("/page.html"), "-o", out_.string()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "Error: gallery-dl can't read this address\n");
}

}  // namespace
}  // namespace cli
