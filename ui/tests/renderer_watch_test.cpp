/*
 * Checks the watch on a renderer's first frame and the restart that follows a lost device. The
 * clock adds up renderer time, and the watch compares that sum with a limit to wait, fire or end;
 * both get their times from the caller, so these tests never sleep. The restart tests end a real
 * process: each runs in a child made by EXPECT_EXIT, so hooks and targets set there don't reach
 * the parent, and files in a temporary folder carry the evidence back.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <fmt/format.h>
#include <thread>

#include "testing/child_process.h"
#include "ui/renderer/first_frame_watch.h"
#include "ui/renderer/frame_clock.h"

namespace {

using namespace renderer;
using namespace std::chrono_literals;
using Clock = FrameClock::Clock;

// The sum runs 2 s up to the first pause, then 5 s from 7 to 12, giving 7 s. The resume at 20 adds
// one more second by 21; had the repeated resume moved the running start to 25, that second would
// be lost.
TEST(FrameClock, CountsOnlyRendererTime) {
  FrameClock clock;
  const Clock::time_point t0{};
  EXPECT_EQ(clock.read(t0 + 1s), std::nullopt);
  clock.pause(t0);  // before start: nothing
  clock.start(t0);
  clock.pause(t0 + 2s);
  clock.resume(t0 + 7s);  // the application's own 5 s are not counted
  EXPECT_EQ(clock.read(t0 + 12s), 7s);
  clock.pause(t0 + 12s);
  EXPECT_EQ(clock.read(t0 + 20s), 7s);
  clock.resume(t0 + 20s);
  clock.resume(t0 + 25s);  // running already: kept
  EXPECT_EQ(clock.read(t0 + 21s), 8s);
  clock.start(t0 + 21s);  // a second start changes nothing
  EXPECT_EQ(clock.read(t0 + 21s), 8s);
}

TEST(FirstFrameWatch, Steps) {
  struct Case {
    const char* name;
    std::optional<Clock::duration> counted;
    bool seen, watched;
    Clock::duration limit;
    WatchStep want;
  };
  // These rows hold the GPU limit above 7 s and at most 10 s, and the OpenGL one above 6 s and at
  // most 7 s. A seen frame or an abandoned attempt ends the watch even at 30 s, so both are
  // decided before the limit.
  const Case cases[] = {
      {"clock never started", std::nullopt, false, true, kGpuWatchLimit, WatchStep::wait},
      {"12 s of which 5 were the app's", 7s, false, true, kGpuWatchLimit, WatchStep::wait},
      {"10 s of renderer time", 10s, false, true, kGpuWatchLimit, WatchStep::fire},
      {"first frame seen", 30s, true, true, kGpuWatchLimit, WatchStep::end},
      {"attempt no longer watched", 30s, false, false, kGpuWatchLimit, WatchStep::end},
      {"OpenGL: slow app start alone", 6s, false, true, kOpenGlWatchLimit, WatchStep::wait},
      {"OpenGL: 7 s of renderer time", 7s, false, true, kOpenGlWatchLimit, WatchStep::fire},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(watch_step(c.counted, c.seen, c.watched, c.limit), c.want);
  }
}

// The window is 600 seconds and its end is outside: a gap of 599 counts, 600 doesn't. The stored
// time may have spaces around it; a missing or unreadable one counts as no earlier loss.
TEST(DeviceLoss, SecondWithinTenMinutes) {
  EXPECT_FALSE(second_loss_within_window(std::nullopt, 1000));
  EXPECT_TRUE(second_loss_within_window(" 1000\n", 1599));
  EXPECT_FALSE(second_loss_within_window("1000", 1600));
  EXPECT_TRUE(second_loss_within_window("2000", 1000));  // clock went back: gap 0
  EXPECT_FALSE(second_loss_within_window("soon", 1000));
}

// The restart saves through the hook before it ends the process, and ends it even when the save
// hangs past its deadline.
TEST(Restart, SavesThenEndsWithCodeOne) {
  const auto dir = fixture::make_temp_folder("ui-restart");
  const auto saved = dir / "saved";
  EXPECT_EXIT(
      {
        set_restart_target({"/bin/true", {}});
        RendererHooks hooks;
        hooks.save_before_restart = [&](Clock::time_point deadline) {
          // Writes only while the deadline is still ahead, so the file also proves that the hook
          // was given time to save.
          if (deadline > Clock::now()) fixture::write_text_file(saved, "list");
        };
        set_renderer_hooks(hooks);
        restart_program("the graphics card was lost (Unknown: test)");
      },
      ::testing::ExitedWithCode(1), "starting ZARO again");
  EXPECT_EQ(fixture::read_text_file(saved), "list");

  // The hook sleeps for an hour, so finishing within 30 s shows that the restart doesn't wait for
  // it to return.
  const auto start = Clock::now();
  EXPECT_EXIT(
      {
        set_restart_target({"/bin/true", {}});
        RendererHooks hooks;
        hooks.save_before_restart = [](Clock::time_point) { std::this_thread::sleep_for(1h); };
        set_renderer_hooks(hooks);
        restart_program("hang");
      },
      ::testing::ExitedWithCode(1), "not saved within");
  EXPECT_LT(Clock::now() - start, 30s);
  std::filesystem::remove_all(dir);
}

// The restarted program holds none of the ending one's files or sockets: a peer connected to the
// old program sees its connection end.
TEST(Restart, TheNewProgramGetsOnlyTheStandardStreams) {
  const auto dir = fixture::make_temp_folder("ui-restart-files");
  const auto seen = dir / "seen";
  EXPECT_EXIT(
      {
        ::dup2(::open("/dev/null", O_RDONLY), 57);  // no close-on-exec, as a socket accepted by asio
        set_restart_target({"/bin/sh",
                            {"-c", fmt::format("if [ -e /proc/self/fd/57 ]; then echo held; else echo closed; fi > {}.part"
                                               " && mv {}.part {}",
                                               seen.string(), seen.string(), seen.string())}});
        set_renderer_hooks({});
        restart_program("test");
      },
      ::testing::ExitedWithCode(1), "starting ZARO again");
  // The new program outlives the child that started it, so its answer has to be polled for. It
  // writes to a ".part" file and renames it, so that the file, once seen here, is complete.
  const auto end = Clock::now() + 30s;
  while (!std::filesystem::exists(seen) && Clock::now() < end) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(fixture::read_text_file(seen), "closed\n");
  std::filesystem::remove_all(dir);
}

}  // namespace
