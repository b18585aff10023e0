/*
 * Drives watch_download with scripted downloads and timers, and checks three things: the console
 * text or JSON lines, the returned result, and how often cancel() was called. Most cases go
 * through watch(), which runs the coroutine to its end on a fresh runtime and captures the
 * console. The cases that need a slow stop or real waiting define their own RunningDownload or
 * PassTimer. Smaller tests call progress_line, speed_integer and SpeedMeter directly, so the
 * rounding and smoothing behind the printed speeds are pinned apart from the loop. Pause and
 * failure cases also put a state file on disk, because its presence decides whether a resume hint
 * is given.
 */
#include "cli/progress_printer.h"

#include "cli/tests/fakes.h"
#include "core/runtime.h"
#include "engine/files/state.h"
#include "testing/temp_folder.h"

#include <fstream>

#include <gtest/gtest.h>

namespace cli {
namespace {

using download::DownloadStage;
using namespace testing;  // the fakes of cli/tests/fakes.h

// What one watched download left behind, copied out so that the test can check it after the
// console and the runtime are gone.
struct Run {
  CommandResult result;
  std::string out;
  std::string err;
  int cancels = 0;
};

// Blocks until watch_download finishes. The outer result says whether the watching itself worked,
// the inner CommandResult whether the download did. An outer failure is recorded here without
// stopping the test, and a default CommandResult takes its place. The fakes come in by reference,
// so the caller can still read their counters, such as joins, afterwards.
Run watch(FakeDownload& download, bool json, FakeTimer& timer) {
  rt::Runtime runtime;
  CapturedConsole c;
  auto result = rt::block_on(runtime, watch_download(download, json, c.console, timer));
  EXPECT_TRUE(result);
  return {result.value_or(CommandResult{}), c.out.str(), c.err.str(), download.cancels};
}

// The unit behind the printed "MB": 2 * kMiB bytes show as "2.00 MB".
constexpr std::uint64_t kMiB = 1048576;

TEST(ProgressPrinter, TextToCompletion) {
  // In progress() the fourth argument is printed as conns and the sixth as segs: the row with 2,
  // 1, 3 shows "conns 2  segs 3", and the 1 does not appear.
  FakeDownload d({progress(0, 2 * kMiB, DownloadStage::Starting),
                  progress(kMiB, 2 * kMiB, DownloadStage::Downloading, 2, 1, 3),
                  progress(2 * kMiB, 2 * kMiB, DownloadStage::Complete, 0, 3, 3)},
                 FinishedDownload{"/tmp/x/a.bin", 2 * kMiB});
  FakeTimer timer;
  const auto run = watch(d, false, timer);
  EXPECT_TRUE(run.result);
  // The default fake timer moves half a second a pass: 1 MiB per pass reads 2.00 MB/s, and the two
  // steps after the first pass make the "1.0s". The first pass has nothing to compare with, so its
  // speed is 0. Each line starts with \r to overwrite the last one, and the trailing spaces belong
  // to the compared text.
  EXPECT_EQ(run.out,
            "\r  0.0% 0.00 MB / 2.00 MB  0.00 MB/s  conns 0  segs 0   "
            "\r 50.0% 1.00 MB / 2.00 MB  2.00 MB/s  conns 2  segs 3   "
            "\r100.0% 2.00 MB / 2.00 MB  2.00 MB/s  conns 0  segs 3   "
            "\n"
            "saved /tmp/x/a.bin (2.00 MB) in 1.0s\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(d.joins, 1);
}

TEST(ProgressPrinter, JsonUnknownSizeAndDone) {
  // Covers what JSON must get right: an unknown size becomes null, and quotes in the path are
  // escaped.
  FakeDownload d({progress(5, std::nullopt, DownloadStage::Verifying, 1),
                  progress(10, 10, DownloadStage::Finishing), progress(10, 10, DownloadStage::Complete)},
                 FinishedDownload{"/d/f \"q\".bin", 10});
  FakeTimer timer;
  const auto run = watch(d, true, timer);
  // The speeds trace the smoothing. The first pass gives 0. Then 5 new bytes in half a second give
  // 10, taken whole as the first real rate. The last pass brings no new bytes, so 0.7 * 10 + 0.3 *
  // 0 = 7.
  EXPECT_EQ(run.out,
            "{\"connections\":1,\"downloaded\":5,\"event\":\"progress\",\"segments\":0,\"size\":null,\"speed\":0}\n"
            "{\"connections\":0,\"downloaded\":10,\"event\":\"progress\",\"segments\":0,\"size\":10,\"speed\":10}\n"
            "{\"connections\":0,\"downloaded\":10,\"event\":\"progress\",\"segments\":0,\"size\":10,\"speed\":7}\n"
            "{\"event\":\"done\",\"path\":\"/d/f \\\"q\\\".bin\",\"seconds\":1.0,\"size\":10}\n");
}

TEST(ProgressPrinter, TextUnknownAndZeroSize) {
  // Without a size there is no percentage to work out, so the line starts at the byte count and
  // shows "?" as the total.
  EXPECT_EQ(progress_line({3 * kMiB / 2, std::nullopt, 0, 0, 1}), "\r1.50 MB / ?  0.00 MB/s  conns 0  segs 1   ");
  EXPECT_EQ(progress_line({0, 0, 0, 0, 0}), "\r  0.0% 0.00 MB / 0.00 MB  0.00 MB/s  conns 0  segs 0   ");
  // A size of 0 must not divide by zero. Five bytes of 0 print 500.0%, the same as five bytes of
  // 1, while 0 of 0 above prints 0.0%.
  EXPECT_EQ(progress_line({5, 0, 0, 0, 0}), "\r500.0% 0.00 MB / 0.00 MB  0.00 MB/s  conns 0  segs 0   ");
}

TEST(ProgressPrinter, SpeedInteger) {
  // The speed goes into JSON as an unsigned integer. Converting a negative or too large double
  // directly would be undefined behaviour in C++, so such values end at 0 or UINT64_MAX; others
  // lose their fraction, 12.9 becoming 12.
  EXPECT_EQ(speed_integer(-3.0), 0u);
  EXPECT_EQ(speed_integer(12.9), 12u);
  EXPECT_EQ(speed_integer(1e30), UINT64_MAX);
}

TEST(ProgressPrinter, SpeedOfAPassSoonAfterATickAndOfAResume) {
  // 2 MiB/s over whole passes; then the pass of a Ctrl+C 5 ms after a tick, with a 64 KiB burst.
  const std::chrono::steady_clock::time_point start{};
  SpeedMeter meter(start);
  // 1 MiB in half a second sets the rate to 2 MiB/s, and the same step again must leave it there.
  meter.update(start + std::chrono::milliseconds(500), kMiB);
  EXPECT_DOUBLE_EQ(meter.update(start + std::chrono::milliseconds(1000), 2 * kMiB), 2.0 * kMiB);
  // 64 KiB in 5 ms is 12.5 MiB/s on its own. At the full weight of 0.3 the rate would jump to 0.7
  // * 2 + 0.3 * 12.5 = 5.15 MiB/s, far outside the tolerance below. A short pass therefore has to
  // count for much less than a whole one.
  const double after_burst = meter.update(start + std::chrono::milliseconds(1005), 2 * kMiB + 65536);
  EXPECT_NEAR(after_burst, 2.0 * kMiB, 0.1 * kMiB);
  // A whole pass later the rate has its full weight again.
  EXPECT_NEAR(meter.update(start + std::chrono::milliseconds(1505), 2 * kMiB + 65536), 0.7 * after_burst, 1.0);

  // A resumed download: the 5 MiB already on disk at the first pass were fetched at no speed.
  SpeedMeter resumed(start);
  // The first update only sets the byte count to measure from. Counting 5 MiB over 1 ms would show
  // an absurd speed.
  EXPECT_EQ(resumed.update(start + std::chrono::milliseconds(1), 5 * kMiB), 0.0);
  // Only the 1 MiB added since the first update counts: 1 MiB in 500 ms is 2 MiB/s.
  EXPECT_DOUBLE_EQ(resumed.update(start + std::chrono::milliseconds(501), 6 * kMiB), 2.0 * kMiB);
}

// A paused download's target, its state file on disk as the engine leaves it.
class PausedTarget {
 public:
  // Creates the state file next to the target. The temporary stream is closed at the end of the
  // statement, so the file is on disk before a test starts watching. The target itself is not
  // created.
  explicit PausedTarget(const char* name) : path_(folder_.path() / name) {
    std::ofstream(state::state_file_path(path_)) << "{}";
  }
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  [[nodiscard]] std::string state() const { return state::state_file_path(path_).string(); }

 private:
  // Must stay declared before path_: members are initialized in declaration order, and path_ is
  // built from folder_.path().
  fixture::TempFolder folder_{"zd-cli-paused"};
  std::filesystem::path path_;
};

TEST(ProgressPrinter, CtrlCPausesWithHint) {
  const PausedTarget target("a.bin");
  auto with_path = progress(50, 100, DownloadStage::Downloading, 1);
  with_path.path = target.path();
  FakeDownload named({progress(0, 100, DownloadStage::Downloading), with_path}, FinishedDownload{target.path(), 100});
  // The numbers are the passes, counted from 0, on which Ctrl+C arrives. Here the first pass
  // prints normally and the second one brings the press.
  FakeTimer timer({1});
  const auto run = watch(named, false, timer);
  EXPECT_EQ(run.cancels, 1);
  // The pausing text comes before the progress line of the same pass. That line's speed fits a
  // pass cut short at about 1 ms: 50 bytes in 1 ms is 50000 bytes/s, or 0.048 MiB/s, printed as
  // 0.05.
  EXPECT_EQ(run.out,
            "\r  0.0% 0.00 MB / 0.00 MB  0.00 MB/s  conns 0  segs 0   "
            "\npausing\u2026\n"
            "\r 50.0% 0.00 MB / 0.00 MB  0.05 MB/s  conns 1  segs 0   "
            "\n"
            "paused. continue with:\n  zarodownload-cli resume \"" + target.state() + "\"\n");
}

TEST(ProgressPrinter, CtrlCJsonAndTwice) {
  const PausedTarget target("a.bin");
  auto with_path = progress(50, 100, DownloadStage::Downloading);
  with_path.path = target.path();
  FakeDownload named({with_path}, FinishedDownload{target.path(), 100});
  FakeTimer twice({1, 2});
  const auto json = watch(named, true, twice);
  EXPECT_EQ(json.cancels, 1);  // the second pass already saw the stop
  // JSON output has to stay one object per line, so the pausing text must not get into it.
  EXPECT_EQ(json.out.find("pausing"), std::string::npos);
  EXPECT_TRUE(json.out.ends_with("{\"event\":\"paused\",\"state\":\"" + target.state() + "\"}\n")) << json.out;

  // Before the engine chose a name: null in JSON, no hint in text.
  FakeDownload unnamed({progress(0, std::nullopt, DownloadStage::Starting)}, FinishedDownload{});
  FakeTimer first({0});
  const auto j = watch(unnamed, true, first);
  EXPECT_TRUE(j.out.ends_with("{\"event\":\"paused\",\"state\":null}\n")) << j.out;
  FakeDownload unnamed_text({progress(0, std::nullopt, DownloadStage::Starting)}, FinishedDownload{});
  FakeTimer first_text({0});
  const auto t = watch(unnamed_text, false, first_text);
  // The press comes on the very first pass, so the pausing text precedes any progress line. With
  // no path there is no state file to name, and a bare line end closes the output.
  EXPECT_EQ(t.out, "\npausing\u2026\n\r0.00 MB / ?  0.00 MB/s  conns 0  segs 0   \n");
}

TEST(ProgressPrinter, TwoPressesWhileStillRunning) {
  // The engine takes a while to stop: two presses, two pausing texts, one closing output.
  const PausedTarget target("b");
  auto still = progress(1, 10, DownloadStage::Downloading);
  still.path = target.path();
  // Keeps reporting Downloading for three snapshots after being built and Stopped from the fourth
  // on, whatever cancel() is told. Both presses, on passes 1 and 2, therefore meet a download that
  // still runs. join() then answers Cancelled, which the watcher must turn into a successful
  // pause.
  class SlowStop final : public RunningDownload {
   public:
    explicit SlowStop(download::DownloadProgress p) : p_(std::move(p)) {}
    download::DownloadProgress snapshot() override {
      auto p = p_;
      if (++snapshots_ > 3) p.stage = DownloadStage::Stopped;
      return p;
    }
    void cancel() override { ++cancels; }
    asio::awaitable<download::Result<FinishedDownload>> join() override {
      co_return std::unexpected(download::DownloadError(download::DownloadError::Cancelled{}));
    }
    int cancels = 0;

   private:
    download::DownloadProgress p_;
    int snapshots_ = 0;
  } d(still);
  FakeTimer timer({1, 2});
  rt::Runtime runtime;
  CapturedConsole c;
  const auto result = rt::block_on(runtime, watch_download(d, false, c.console, timer));
  ASSERT_TRUE(result);
  EXPECT_TRUE(*result);
  EXPECT_EQ(d.cancels, 2);
  const auto out = c.out.str();
  // The first and last occurrence differ only if the text was printed at least twice; with none at
  // all both are npos and the check fails too.
  EXPECT_NE(out.find("\npausing\u2026\n"), out.rfind("\npausing\u2026\n"));
  EXPECT_TRUE(out.ends_with("paused. continue with:\n  zarodownload-cli resume \"" + target.state() + "\"\n")) << out;
}

// A pause names a state file only when it is there. Without one, a download from a server that
// sends no parts of a file says that what it received is gone; JSON gives no state either way.
TEST(ProgressPrinter, APauseWithoutItsStateFileNamesNone) {
  const PausedTarget kept("kept.bin");
  // Shares the folder with kept.bin but gets no state file, so a hint that looked only at the
  // folder or the path would show up here.
  const auto gone = kept.path().parent_path() / "gone.bin";
  struct Case {
    const char* name;
    std::filesystem::path target;
    download::ResumeCapability resumable;
    // text_end is the end of the text output. In the Unknown case it is the tail of a progress
    // line, which proves that nothing was printed after it. json_state is the raw JSON value, its
    // quotes included.
    std::string text_end, json_state;
  };
  const std::string discarded = "this server cannot continue a download: what was received is discarded\n";
  const Case cases[] = {
      {"state file kept", kept.path(), download::ResumeCapability::Yes,
       "paused. continue with:\n  zarodownload-cli resume \"" + kept.state() + "\"\n", "\"" + kept.state() + "\""},
      {"no ranges, nothing kept", gone, download::ResumeCapability::No, discarded, "null"},
      {"stopped before its first save", gone, download::ResumeCapability::Unknown, "segs 0   \n", "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto running = progress(7, 100, DownloadStage::Downloading);
    running.path = c.target;
    running.resumable = c.resumable;
    FakeDownload text_download({running}, FinishedDownload{});
    FakeTimer text_timer({0});
    const auto text = watch(text_download, false, text_timer);
    EXPECT_TRUE(text.out.ends_with(c.text_end)) << text.out;
    // Holds for every case: a state file that does not exist is never offered for resuming.
    EXPECT_EQ(text.out.find("resume \"" + state::state_file_path(gone).string()), std::string::npos) << text.out;
    FakeDownload json_download({running}, FinishedDownload{});
    FakeTimer json_timer({0});
    const auto json = watch(json_download, true, json_timer);
    EXPECT_TRUE(json.out.ends_with("{\"event\":\"paused\",\"state\":" + c.json_state + "}\n")) << json.out;
  }
}

TEST(ProgressPrinter, FailureEndsWithTheError) {
  FakeDownload d({progress(4, 4, DownloadStage::Verifying), progress(4, 4, DownloadStage::Failed)},
                 std::unexpected(download::DownloadError(download::DownloadError::ChecksumMismatch{"SHA-256"})));
  FakeTimer timer;
  rt::Runtime runtime;
  CapturedConsole c;
  const auto result = rt::block_on(runtime, watch_download(d, true, c.console, timer));
  // The watching succeeds while the download fails, so the outer result holds a value and the
  // inner one the error. The error text is left to the caller; the JSON output must show neither a
  // done nor a paused event.
  ASSERT_TRUE(result);
  ASSERT_FALSE(*result);
  EXPECT_EQ(result->error().message,
            download::display_error(download::DownloadError::ChecksumMismatch{"SHA-256"}));
  const auto out = c.out.str();
  EXPECT_EQ(out.find("done"), std::string::npos);
  EXPECT_EQ(out.find("paused"), std::string::npos);
}

// A failure that leaves the state file behind (a full disk) says how to go on once it is mended;
// one without a state file, or of a finished file whose checksum is wrong, says only the error.
TEST(ProgressPrinter, FailureWithItsStateFileKeptSaysHowToGoOn) {
  const fixture::TempFolder folder("zd-cli-failed");
  const auto target = folder.path() / "f.bin";
  std::ofstream(state::state_file_path(target)) << "{}";
  struct Case {
    const char* name;
    std::filesystem::path target;
    download::DownloadError error;
    // Whether the resume hint is expected. The first and third case share a target whose state
    // file exists, so only the kind of error tells them apart.
    bool hint;
  };
  const Case cases[] = {
      {"disk full", target, download::DownloadError::DiskFull{}, true},
      {"no state file", folder.path() / "other.bin", download::DownloadError::DiskFull{}, false},
      {"checksum", target, download::DownloadError::ChecksumMismatch{"SHA-256"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto failed = progress(4, 8, DownloadStage::Failed);
    failed.path = c.target;
    FakeDownload d({failed}, std::unexpected(c.error));
    FakeTimer timer;
    rt::Runtime runtime;
    CapturedConsole console;
    const auto result = rt::block_on(runtime, watch_download(d, false, console.console, timer));
    ASSERT_TRUE(result);
    ASSERT_FALSE(*result);
    std::string want = download::display_error(c.error);
    if (c.hint) {
      want += "; what was downloaded is kept: continue with zarodownload-cli resume \"" +
              state::state_file_path(target).string() + "\"";
    }
    EXPECT_EQ(result->error().message, want);
  }
}

TEST(ProgressPrinter, EndsWhenTheDownloadEndsNotOnTheNextTick) {
  // The first pass comes at once; later ones would wait an hour. The download ends meanwhile.
  class HourTimer final : public PassTimer {
   public:
    asio::awaitable<Wake> next() override {
      if (passes_++ > 0) co_await rt::sleep_for(std::chrono::hours(1));
      co_return Wake::Tick;
    }
    std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }

   private:
    int passes_ = 0;
  } timer;
  // Finishes by itself after 20 ms. ended_ is set before ended() returns, so a snapshot taken once
  // ended() has completed reports Complete and the full size.
  class EndingDownload final : public RunningDownload {
   public:
    download::DownloadProgress snapshot() override {
      return progress(ended_ ? 2 * kMiB : 0, 2 * kMiB, ended_ ? DownloadStage::Complete : DownloadStage::Downloading);
    }
    void cancel() override {}
    asio::awaitable<download::Result<FinishedDownload>> join() override {
      co_return FinishedDownload{"/tmp/x/e.bin", 2 * kMiB};
    }
    asio::awaitable<void> ended() override {
      co_await rt::sleep_for(std::chrono::milliseconds(20));
      ended_ = true;
    }

   private:
    bool ended_ = false;
  } d;
  rt::Runtime runtime;
  CapturedConsole c;
  const auto started = std::chrono::steady_clock::now();
  auto result = rt::block_on(runtime, watch_download(d, false, c.console, timer));
  ASSERT_TRUE(result);
  EXPECT_TRUE(*result);
  // The limit lies far above the 20 ms the download needs, to allow for a slow machine, and far
  // below the hour of the timer.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
  // The first pass saw 0 bytes, so this line can only come from a snapshot taken after the end.
  EXPECT_NE(c.out.str().find("100.0% 2.00 MB / 2.00 MB"), std::string::npos) << c.out.str();
  EXPECT_NE(c.out.str().find("saved /tmp/x/e.bin"), std::string::npos) << c.out.str();
}

}  // namespace
}  // namespace cli
