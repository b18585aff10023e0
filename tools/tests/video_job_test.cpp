// Video jobs against a real yt-dlp and a local nginx serving clips that ffmpeg made, and the retry
// order against a stand-in yt-dlp that refuses every format.

#include "testing/child_process.h"
#include "testing/media_files.h"
#include "testing/nginx.h"
#include "testing/scoped_env.h"
#include "tools/tests/tool_fixtures.h"
#include "tools/video/choices.h"
#include "tools/video/run_files.h"
#include "tools/video/video_info.h"
#include "tools/video/video_job.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kYtDlp = "/usr/bin/yt-dlp";
const fs::path kFfmpeg = "/usr/bin/ffmpeg";

bool log_has(const video::JobStatus& status, std::string_view text) {
  return std::any_of(status.log.begin(), status.log.end(),
                     [&](const video::LogLine& l) { return l.text.find(text) != std::string::npos; });
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class VideoJobs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    media_ = new fs::path(fixture::make_temp_folder("video-media"));
    fixture::make_clip(*media_ / "clip.mp4", 2);
    fixture::make_clip(*media_ / "long.mp4", 12);
    fixture::make_hls(*media_ / "hls", 3);
    // A WEBM with its sound (VP9 and Opus), as sites offer a small quality.
    const auto made = fixture::run_child_for_output(
        {"/usr/bin/ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
         "testsrc=duration=2:size=160x120:rate=10", "-f", "lavfi", "-i", "sine=duration=2", "-c:v", "libvpx-vp9",
         "-deadline", "realtime", "-c:a", "libopus", "-shortest", (*media_ / "small.webm").string()});
    ASSERT_EQ(made.status, 0) << made.output;
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    fs::remove_all(*media_, ec);
    delete media_;
  }
  void SetUp() override {
    out_ = fixture::make_temp_folder("video-out");
    for (const char* name : {"clip.mp4", "long.mp4"}) fs::copy_file(*media_ / name, nginx_.root() / name);
    fixture::write_text_file(nginx_.root() / "clip.en.vtt", "WEBVTT\n\n00:00.000 --> 00:01.000\nHello\n");
    fixture::write_text_file(nginx_.root() / "page.html",
                             "<html><head><title>Test clip page</title></head><body>\n"
                             "<video src=\"clip.mp4\"><track kind=\"subtitles\" src=\"clip.en.vtt\" srclang=\"en\" "
                             "label=\"English\"></video>\n</body></html>\n");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(out_, ec);
  }

  video::JobStatus finish(const video::VideoJob& job) {
    EXPECT_TRUE(video::wait_video_job(job, 120s));
    return video::video_job_status(job);
  }

  static fs::path* media_;
  const fixture::TempFolder logs_{"video-logs"};
  const fs::path access_log_ = logs_.path() / "access.log";
  fixture::NginxServer nginx_{fixture::NginxServer::Options{
      .server_extra = "location /slow/ { limit_rate 8k; } access_log " + access_log_.string() + " ranges;",
      .http_extra = "log_format ranges '$uri|$status|$http_range';"}};
  fs::path out_;
};
fs::path* VideoJobs::media_ = nullptr;

TEST_F(VideoJobs, PageLookUpThenDownloadThatPlays) {
  const auto page = nginx_.url("/page.html");
  auto info = video::probe_single_video(kYtDlp, page, {}).value();
  ASSERT_EQ(info.formats.size(), 1u);
  EXPECT_EQ(info.subtitles, (std::vector<video::SubtitleTrack>{{"en", "en"}}));
  const auto choices = video::format_choices(info, true);
  ASSERT_FALSE(choices.empty());
  EXPECT_EQ(choices.front().label, "MP4");

  auto job = video::start_video_job({.ytdlp = kYtDlp, .address = page, .selector = choices.front().selector,
                                     .folder = out_, .name = "clip", .ffmpeg = kFfmpeg})
                 .value();
  const auto status = finish(job);
  ASSERT_TRUE(std::holds_alternative<video::Done>(status.state)) << video::debug_text(status.state);
  const auto path = std::get<video::Done>(status.state).path;
  EXPECT_EQ(path, out_ / "clip.mp4");
  EXPECT_EQ(fixture::stream_codecs(path), (std::vector<std::string>{"h264", "aac"}));
  EXPECT_EQ(status.downloaded, fs::file_size(path));
  EXPECT_EQ(status.total, status.downloaded);
  EXPECT_TRUE(log_has(status, "Downloading from the page's earlier look-up"));
  EXPECT_EQ(fixture::folder_names(out_), (std::vector<std::string>{"clip.mp4"}));
}

// A page whose 720p is an MP4 and whose 360p exists only as a WEBM with its sound: with ffmpeg the
// 360p row is named MP4, and the file that arrives is an MP4 (the WEBM put into one), not the WEBM.
TEST_F(VideoJobs, AQualityArrivesInTheContainerItsRowNames) {
  fs::copy_file(nginx_.root() / "clip.mp4", nginx_.root() / "big.mp4");
  fs::copy_file(*media_ / "small.webm", nginx_.root() / "small.webm");
  fixture::write_text_file(nginx_.root() / "sizes.html",
                           "<html><head><title>Two sizes</title></head><body><video>\n"
                           "<source src=\"big.mp4\" type='video/mp4; codecs=\"avc1.42E01E, mp4a.40.2\"' res=\"720\">\n"
                           "<source src=\"small.webm\" type='video/webm; codecs=\"vp9, opus\"' res=\"360\">\n"
                           "</video></body></html>\n");
  const auto page = nginx_.url("/sizes.html");
  const auto info = video::probe_single_video(kYtDlp, page, {}).value();
  const auto choices = video::format_choices(info, true);
  const auto row = std::find_if(choices.begin(), choices.end(), [](const auto& c) { return c.label == "360p MP4"; });
  ASSERT_NE(row, choices.end()) << choices.size() << " rows";
  // Without ffmpeg nothing can be put into another container: the row names the WEBM.
  const auto plain = video::format_choices(info, false);
  EXPECT_TRUE(std::any_of(plain.begin(), plain.end(), [](const auto& c) { return c.label == "360p WEBM"; }));
  auto job = video::start_video_job({.ytdlp = kYtDlp, .address = page, .selector = row->selector, .folder = out_,
                                     .name = "sizes", .target_name = "sizes." + row->ext, .ffmpeg = kFfmpeg})
                 .value();
  const auto status = finish(job);
  ASSERT_TRUE(std::holds_alternative<video::Done>(status.state)) << video::debug_text(status.state);
  const auto path = std::get<video::Done>(status.state).path;
  EXPECT_EQ(path, out_ / "sizes.mp4");
  const auto container = fixture::run_child_for_output(
      {"/usr/bin/ffprobe", "-v", "error", "-show_entries", "format=format_name", "-of", "csv=p=0", path.string()});
  EXPECT_NE(container.output.find("mp4"), std::string::npos) << container.output;
  EXPECT_EQ(fixture::stream_codecs(path), (std::vector<std::string>{"vp9", "opus"}));
  EXPECT_EQ(fixture::folder_names(out_), (std::vector<std::string>{"sizes.mp4"}));
}

TEST_F(VideoJobs, SoundConvertedToMp3) {
  auto job = video::start_video_job({.ytdlp = kYtDlp, .address = nginx_.url("/clip.mp4"), .selector = "mp3:192",
                                     .folder = out_, .name = "tone", .ffmpeg = kFfmpeg})
                 .value();
  const auto status = finish(job);
  ASSERT_TRUE(std::holds_alternative<video::Done>(status.state)) << video::debug_text(status.state);
  EXPECT_EQ(std::get<video::Done>(status.state).path, out_ / "tone.mp3");
  EXPECT_EQ(fixture::stream_codecs(out_ / "tone.mp3"), (std::vector<std::string>{"mp3"}));
}

// A stream sent in pieces (HLS) ends in a file named for what it holds: with ffmpeg an MP4, without
// it the MPEG-TS it came in, named .ts (never MPEG-TS under an .mp4 name), and the log says why.
TEST_F(VideoJobs, AStreamInPiecesIsNamedForWhatItHolds) {
  fs::copy(*media_ / "hls", nginx_.root() / "hls");
  struct Case {
    const char* name;
    std::optional<fs::path> ffmpeg;
    const char* file;
    bool noted;
  };
  for (const Case& c : {Case{"with ffmpeg", kFfmpeg, "stream.mp4", false}, Case{"without", std::nullopt, "stream.ts", true}}) {
    SCOPED_TRACE(c.name);
    // yt-dlp finds no ffmpeg of its own on the way.
    const fixture::ScopedEnv path("PATH", c.ffmpeg ? std::getenv("PATH") : std::optional<std::string>("/nonexistent"));
    auto job = video::start_video_job({.ytdlp = kYtDlp, .address = nginx_.url("/hls/index.m3u8"), .selector = "b",
                                       .folder = out_, .name = "stream", .ffmpeg = c.ffmpeg})
                   .value();
    const auto status = finish(job);
    ASSERT_TRUE(std::holds_alternative<video::Done>(status.state)) << video::debug_text(status.state);
    EXPECT_EQ(std::get<video::Done>(status.state).path, out_ / c.file);
    EXPECT_EQ(fixture::folder_names(out_), (std::vector<std::string>{c.file}));
    // ffprobe lists an MPEG-TS file's streams once for each program that holds them.
    const auto codecs = fixture::stream_codecs(out_ / c.file);
    EXPECT_EQ(std::set<std::string>(codecs.begin(), codecs.end()), (std::set<std::string>{"aac", "h264"}));
    const std::string head = read_file(out_ / c.file).substr(0, 8);
    EXPECT_EQ(head.substr(4) == "ftyp", !c.noted) << c.file << " starts " << head;
    EXPECT_EQ(log_has(status, "saved as stream.ts"), c.noted);
    fs::remove_all(out_);
    fs::create_directories(out_);
  }
}

// A stop is a pause: the part file stays and the next job of the same name goes on from it, and a
// file beside the job that the job did not write is never touched.
TEST_F(VideoJobs, StopKeepsThePartForTheNextRunAndLeavesOthersFilesAlone) {
  fs::create_directories(nginx_.root() / "slow");
  fs::copy_file(nginx_.root() / "long.mp4", nginx_.root() / "slow" / "long.mp4");
  fixture::write_text_file(out_ / "keep.txt", "mine");
  auto job = video::start_video_job({.ytdlp = kYtDlp, .address = nginx_.url("/slow/long.mp4"), .selector = "b",
                                     .folder = out_, .name = "long", .ffmpeg = kFfmpeg})
                 .value();
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  // yt-dlp counts bytes before they reach its part file: the stop waits for bytes on the disk, the
  // ones a next run can go on from.
  const auto part_has_bytes = [&] {
    std::error_code ec;
    return fs::file_size(out_ / ".long.mp4.vorq" / "long.mp4.part", ec) > 0 && !ec;
  };
  // The count comes from yt-dlp's progress lines, which may come after the bytes: both are awaited.
  const auto counted = [&] { return video::video_job_status(job).downloaded > 0; };
  while (!(part_has_bytes() && counted()) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(part_has_bytes());
  ASSERT_TRUE(counted());
  // Written beside the job while it runs, under a name that begins like the job's.
  fixture::write_text_file(out_ / "long.pdf", "a document");
  video::stop_video_job(job);
  const auto stopped = finish(job);
  EXPECT_TRUE(video::is_stopped(stopped.state));
  EXPECT_EQ(fixture::folder_names(out_), (std::vector<std::string>{".long.mp4.vorq", "keep.txt", "long.pdf"}));
  EXPECT_EQ(fixture::folder_names(out_ / ".long.mp4.vorq"), (std::vector<std::string>{"long.mp4.part"}));
  EXPECT_TRUE(video::has_parts(out_ / "long.mp4"));
  EXPECT_FALSE(video::has_parts(out_ / "long.mp3"));
  const auto part_size = fs::file_size(out_ / ".long.mp4.vorq" / "long.mp4.part");
  EXPECT_GT(part_size, 0u);

  auto again = video::start_video_job({.ytdlp = kYtDlp, .address = nginx_.url("/long.mp4"), .selector = "b",
                                       .folder = out_, .name = "long", .ffmpeg = kFfmpeg})
                   .value();
  const auto status = finish(again);
  ASSERT_TRUE(std::holds_alternative<video::Done>(status.state)) << video::debug_text(status.state);
  EXPECT_EQ(read_file(out_ / "long.mp4"), read_file(nginx_.root() / "long.mp4"));
  EXPECT_NE(read_file(access_log_).find("/long.mp4|206|bytes=" + std::to_string(part_size) + "-"), std::string::npos)
      << read_file(access_log_);
  EXPECT_EQ(fixture::folder_names(out_), (std::vector<std::string>{"keep.txt", "long.mp4", "long.pdf"}));

  video::stop_video_job(again);
  EXPECT_TRUE(std::holds_alternative<video::Done>(video::video_job_status(again).state));
  EXPECT_TRUE(fs::exists(out_ / "long.mp4"));
}

// The sound of a video whose file lies beside it under the same stem: yt-dlp's run downloads the
// video again (under the stem and the video's extension) before it makes the MP3 and deletes what
// it downloaded. That happens in the job's own folder: the finished video is never touched, and a
// finished file takes a free name rather than one on the disk or held by a running job.
TEST_F(VideoJobs, TheSoundBesideItsVideoLeavesTheVideoAlone) {
  const auto page = nginx_.url("/clip.mp4");
  const auto run = [&](const video::VideoJobRequest& request) {
    auto job = video::start_video_job(request).value();
    const auto status = finish(job);
    EXPECT_TRUE(std::holds_alternative<video::Done>(status.state)) << video::debug_text(status.state);
    return std::holds_alternative<video::Done>(status.state) ? std::get<video::Done>(status.state).path : fs::path();
  };
  const video::VideoJobRequest video_request{.ytdlp = kYtDlp, .address = page, .selector = "b", .folder = out_,
                                             .name = "clip", .target_name = "clip.mp4", .ffmpeg = kFfmpeg};
  ASSERT_EQ(run(video_request), out_ / "clip.mp4");
  const std::string video_sum = tools_fixture::sha256_hex(read_file(out_ / "clip.mp4"));
  EXPECT_EQ(video_sum, tools_fixture::sha256_hex(read_file(nginx_.root() / "clip.mp4")));

  struct Case {
    const char* name;
    const char* selector;
    const char* target;
    const char* saved;
  };
  for (const Case& c : {Case{"MP3 VBR", "mp3:0", "clip.mp3", "clip.mp3"}, Case{"FLAC", "flac:", "clip.flac", "clip.flac"},
                        Case{"the video again, its name taken on the disk", "b", "clip.mp4", "clip (1).mp4"}}) {
    SCOPED_TRACE(c.name);
    auto request = video_request;
    request.selector = c.selector;
    request.target_name = c.target;
    EXPECT_EQ(run(request), out_ / c.saved);
    EXPECT_EQ(tools_fixture::sha256_hex(read_file(out_ / "clip.mp4")), video_sum);
  }
  EXPECT_EQ(fixture::stream_codecs(out_ / "clip.mp3"), (std::vector<std::string>{"mp3"}));
  EXPECT_EQ(fixture::stream_codecs(out_ / "clip.flac"), (std::vector<std::string>{"flac"}));
  EXPECT_EQ(fixture::folder_names(out_),
            (std::vector<std::string>{"clip (1).mp4", "clip.flac", "clip.mp3", "clip.mp4"}));

  // A job for a name a running job holds waits for that one's end: started again just after a
  // stop, it goes on from what the stopped one left.
  fs::create_directories(nginx_.root() / "slow");
  fs::copy_file(nginx_.root() / "long.mp4", nginx_.root() / "slow" / "long.mp4");
  const video::VideoJobRequest long_request{.ytdlp = kYtDlp, .address = nginx_.url("/slow/long.mp4"), .selector = "b",
                                            .folder = out_, .name = "long", .ffmpeg = kFfmpeg};
  // Which of two jobs started together holds the name is the one whose run took it first: the
  // other waits.
  const std::array<video::VideoJob, 2> both{video::start_video_job(long_request).value(),
                                            video::start_video_job(long_request).value()};
  const auto waits_while_the_other_runs = [&](std::size_t i) {
    return log_has(video::video_job_status(both[i]), "Waiting for the other download of this file to end") &&
           video::video_job_status(both[1 - i]).downloaded > 0;
  };
  std::optional<std::size_t> waiting;
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!waiting && std::chrono::steady_clock::now() < deadline) {
    for (std::size_t i = 0; i < 2 && !waiting; ++i)
      if (waits_while_the_other_runs(i)) waiting = i;
    if (!waiting) std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(waiting) << "neither job waited for the other";
  const video::VideoJob& second = both[*waiting];
  const video::VideoJob& first = both[1 - *waiting];
  EXPECT_EQ(video::video_job_status(second).downloaded, 0u);
  video::stop_video_job(first);
  EXPECT_TRUE(video::is_stopped(finish(first).state));
  auto long_again = long_request;
  long_again.address = nginx_.url("/long.mp4");
  video::stop_video_job(second);
  EXPECT_TRUE(video::is_stopped(finish(second).state));
  EXPECT_EQ(run(long_again), out_ / "long.mp4");
  EXPECT_EQ(read_file(out_ / "long.mp4"), read_file(nginx_.root() / "long.mp4"));
  EXPECT_EQ(tools_fixture::sha256_hex(read_file(out_ / "clip.mp4")), video_sum);
}

// A stand-in yt-dlp whose download writes the video and misses its subtitles; the job then waits
// to ask for them again, the last wait before it writes its end. A stop there ends the job
// stopped: no end is written over it and the video the run made is removed.
TEST_F(VideoJobs, StopJustBeforeTheEndLeavesTheJobStopped) {
  struct RetryWait {
    RetryWait() { ::setenv("VORQ_SUBS_RETRY_SECS", "600", 1); }
    ~RetryWait() { ::unsetenv("VORQ_SUBS_RETRY_SECS"); }
  } wait;
  const fs::path fake = out_ / "bin" / "yt-dlp";
  tools_fixture::write_script(fake, "out=''\n"
                                    "prev=''\n"
                                    "for a in \"$@\"; do\n"
                                    "  if [ \"$prev\" = -o ]; then out=\"$a\"; fi\n"
                                    "  prev=\"$a\"\n"
                                    "done\n"
                                    "file=\"${out%.*}.mp4\"\n"
                                    "printf data > \"$file\"\n"
                                    "echo \"WARNING: Unable to download video subtitles for 'en': HTTP Error 404: Not Found\" >&2\n"
                                    "echo \"VORQF $file\"\n");
  const fs::path folder = out_ / "videos";
  fs::create_directories(folder);
  fixture::write_text_file(folder / "keep.txt", "mine");
  const auto address = nginx_.url("/stopped-at-the-end.html");
  video::remember_probe_answer(address, R"({"title":"t","formats":[{"format_id":"0"}]})", 0s);
  auto job = video::start_video_job({.ytdlp = fake, .address = address, .selector = "b", .folder = folder,
                                     .name = "clip", .subs = {.langs = {"en"}}})
                 .value();
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!log_has(video::video_job_status(job), "Asking for the subtitles again in 600 s") &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(log_has(video::video_job_status(job), "Asking for the subtitles again in 600 s"))
      << video::debug_text(video::video_job_status(job).state);
  EXPECT_TRUE(fs::exists(video::work_folder(folder / "clip.mp4") / "clip.mp4"));
  EXPECT_TRUE(video::is_running(video::video_job_status(job).state));

  video::stop_video_job(job);
  const auto status = finish(job);
  EXPECT_TRUE(video::is_stopped(status.state)) << video::debug_text(status.state);
  EXPECT_TRUE(status.files.empty());
  EXPECT_TRUE(status.subtitles.empty());
  EXPECT_EQ(fixture::folder_names(folder), (std::vector<std::string>{"keep.txt"}));
}

// A stand-in yt-dlp: look-ups answer one format, downloads refuse the format and note the selector.
TEST_F(VideoJobs, MissingFormatFallsBackToTheNearestQualityThenFails) {
  const fs::path fake = out_ / "bin" / "yt-dlp";
  const fs::path calls = out_ / "calls.txt";
  tools_fixture::write_script(fake, "log='" + calls.string() + "'\n"
                                    "prev=''\n"
                                    "for a in \"$@\"; do\n"
                                    "  if [ \"$a\" = -J ]; then echo lookup >> \"$log\"; "
                                    "echo '{\"title\":\"t\",\"formats\":[{\"format_id\":\"0\",\"height\":720}]}'; exit 0; fi\n"
                                    "  if [ \"$prev\" = -f ]; then echo \"$a\" >> \"$log\"; fi\n"
                                    "  prev=\"$a\"\n"
                                    "done\n"
                                    "[ -n \"$prev\" ] || exit 0\n"
                                    "echo 'ERROR: [generic] t: Requested format is not available' >&2\n"
                                    "exit 1\n");
  const auto address = nginx_.url("/fallback.html");
  video::remember_probe_answer(address, R"({"title":"t","formats":[{"format_id":"0","height":720}]})", 0s);
  auto job = video::start_video_job({.ytdlp = fake, .address = address,
                                     .selector = "bv*[height=720]+ba/b[height=720]", .folder = out_, .name = "t"})
                 .value();
  const auto status = finish(job);
  ASSERT_TRUE(std::holds_alternative<video::Failed>(status.state));
  EXPECT_NE(std::get<video::Failed>(status.state).message.find("Requested format is not available"), std::string::npos);
  ASSERT_GE(status.log.size(), 2u);
  EXPECT_EQ(status.log[0].text, "Downloading from the page's earlier look-up");
  EXPECT_EQ(status.log[1].text,
            "The chosen quality isn't offered by the servers this computer can reach; downloading the nearest quality "
            "below it");
  EXPECT_EQ(read_file(calls), "bv*[height=720]+ba/b[height=720]\nlookup\nbv*[height<=720]+ba/b[height<=720]/bv*+ba/bv*\n");
}

}  // namespace
