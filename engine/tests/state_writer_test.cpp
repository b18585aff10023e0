/*
 * Tests when and how a running download saves its state file. The pure schedule functions come
 * first, with times and byte counts passed in. The rest uses a fixture that joins a real part
 * file, a runtime with an owner strand, a planner holding the cursors and a clock the test moves
 * by hand; save() runs save_resume_state on that strand and waits for it. The tests then compare
 * three things that must agree: the file on disk, the record of what was last saved, and the time
 * and byte count the schedule works from.
 */
#include "engine/files/state_writer.h"
#include "engine/transfer/internal/download_shared.h"
#include "engine/files/state_load.h"
#include "engine/files/part_file.h"

#include "core/runtime.h"
#include "engine/tests/test_values.h"
#include "temp_dir.h"
#include "testing/small_disk.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <tuple>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using download::LastSave;
using download::SaveClock;
using state::SavedSegment;
using engine_test::TempDir;

using engine_test::kMiB;
using engine_test::address;

// The step is a sixteenth of the size, held between 1 MiB and 64 MiB. 104,857,600 / 16 is
// 6,553,600; 10 MiB would give 640 KiB and is raised to 1 MiB; 4 GiB would give 256 MiB and is cut
// to 64 MiB. An unknown size, given as 0, gets the minimum.
TEST(SaveSchedule, ProgressStep) {
  const std::pair<std::uint64_t, std::uint64_t> cases[] = {
      {0, kMiB}, {10'485'760, kMiB}, {104'857'600, 6'553'600}, {4'294'967'296, 67'108'864}, {UINT64_MAX, 64 * kMiB},
  };
  for (const auto& [size, want] : cases) {
    SCOPED_TRACE(size);
    EXPECT_EQ(download::progress_step(size), want);
  }
}

// The wait is nine times what the last save took, at most 60 s, so saving takes up about a tenth
// of the time: 100 ms gives 900 ms, and 6.666 s gives 59.994 s. The longest duration checks that
// the multiplication doesn't overflow before the cap applies.
TEST(SaveSchedule, Spacing) {
  const std::pair<SaveClock::duration, SaveClock::duration> cases[] = {
      {0s, 0s}, {100ms, 900ms}, {2s, 18s}, {6s + 666ms, 59s + 994ms}, {10s, 60s}, {SaveClock::duration::max(), 60s},
  };
  for (const auto& [took, want] : cases) {
    SCOPED_TRACE(took.count());
    EXPECT_EQ(download::save_spacing(took), want);
  }
}

// Two conditions have to hold: the spacing after the last save has passed, and either a full step
// of new bytes has arrived or 30 s have gone by.
TEST(SaveSchedule, Due) {
  const auto t0 = SaveClock::time_point{} + 1h;
  struct Case {
    const char* name;
    LastSave last;
    SaveClock::duration after;  // since t0
    std::uint64_t done;
    std::uint64_t size;
    bool want;
  };
  // Progress counts from the last saved total, so 6,553,600 bytes after a save at 1000 are still
  // 1000 short. After a 10 s write the 30 s rule alone would already allow a save, yet the 60 s
  // spacing holds it back. In the last case the old total plus one step passes 2^64 - 1; a wrapped
  // sum would be small, while the capped one is reached exactly when the count is at its maximum.
  const Case cases[] = {
      {"100 MiB: one step short", {0, t0, 0s}, 2s, 6'553'599, 104'857'600, false},
      {"100 MiB: a sixteenth more", {0, t0, 0s}, 2s, 6'553'600, 104'857'600, true},
      {"100 MiB: counted from the last save", {1000, t0, 0s}, 2s, 6'553'600, 104'857'600, false},
      {"10 MiB: one MiB", {0, t0, 0s}, 2s, kMiB, 10'485'760, true},
      {"10 MiB: just short of one MiB", {0, t0, 0s}, 2s, kMiB - 1, 10'485'760, false},
      {"4 GiB: 64 MiB", {0, t0, 0s}, 2s, 64 * kMiB, 4'294'967'296, true},
      {"4 GiB: 63 MiB", {0, t0, 0s}, 2s, 63 * kMiB, 4'294'967'296, false},
      {"30 s without progress", {0, t0, 0s}, 30s, 0, 104'857'600, true},
      {"29 s without progress", {0, t0, 0s}, 29s, 0, 104'857'600, false},
      {"a 2 s write: not within 18 s", {0, t0, 2s}, 17s, UINT64_MAX, 100, false},
      {"a 2 s write: due at 18 s", {0, t0, 2s}, 18s, UINT64_MAX, 100, true},
      {"a 10 s write: not within 60 s", {0, t0, 10s}, 59s, UINT64_MAX, 100, false},
      {"a 10 s write: due at 60 s, not 90 s", {0, t0, 10s}, 60s, 0, 100, true},
      {"the step saturates", {UINT64_MAX - 5, t0, 0s}, 2s, UINT64_MAX, 100, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(download::save_is_due(c.last, c.done, c.size, t0 + c.after), c.want);
  }
}

// Stands in for the download around the saver. A test changes the planner, validators, request or
// clock, calls save(), and then looks at the disk and at record_.
class StateWriter : public ::testing::Test {
 protected:
  static constexpr std::uint64_t kSize = 100 * kMiB;

  StateWriter() {
    // open_existing needs a file to open, so an empty one is created first.
    std::ofstream(state::part_file_path(target_)).flush();
    auto part = download::PartFile::open_existing(state::part_file_path(target_));
    EXPECT_TRUE(part.has_value());
    // set_length returns an error value, so a false result means success. Growing the file up
    // front lets the tests claim any cursor below kSize.
    EXPECT_FALSE((*part)->set_length(kSize));
    cell_.validators = state::Validators{"\"v1\"", "x.example", std::nullopt};
    set_segments({{0, 0, kSize / 2}, {kSize / 2, kSize / 2, kSize}});

    record_.state_path = state::state_file_path(target_);
    record_.saved.url = address("https://x.example/f.bin");
    record_.saved.final_url = record_.saved.url;
    record_.saved.dest = target_;
    record_.saved.size = kSize;
    record_.saved.validators = cell_.validators;
    // The baseline is zero bytes at the current time, with no segments in the saved record yet.
    // The planner already holds two, so the first forced save finds something to write.
    record_.last = LastSave{.bytes = 0, .at = now_, .took = 0s};

    context_.runtime = &runtime_;
    context_.options = &options_;
    context_.part = *part;
    context_.shared = &shared_;
    context_.validators = &cell_;
    // This and the clock below read the fixture's members at each call, so a test changes what the
    // next save sees by assigning request_ or now_.
    context_.current_request = [this] { return request_; };
    context_.size = kSize;
    context_.clock = [this] { return now_; };
  }

  // Blocks until the save is finished. That is why a test may change the planner or the cell
  // directly between saves without going through the strand.
  download::Result<void> save(bool force) {
    record_.force = force;
    // On the strand that owns the download's record, like the transfer's own saves.
    return rt::spawn_on(shared_.owner, [this] { return download::save_resume_state(record_, context_); })
        .join_blocking()
        .value();
  }

  // Replaces the whole planner. The fatal assertion is allowed because this function returns void,
  // and that also lets the constructor use it.
  void set_segments(const std::vector<SavedSegment>& segments) {
    shared_.planner = planner::Planner::from_segments(kSize, 0x3000, segments);
    ASSERT_TRUE(shared_.planner.has_value());
  }

  // The same from another thread, on the owner strand as the connection workers move cursors.
  void set_segments_on_owner(const std::vector<SavedSegment>& segments) {
    // The captures live in the lambda object and not in the coroutine's frame, so the lambda must
    // outlive the coroutine. Naming it and joining before the return ensures that.
    auto moved = [this, segments]() -> asio::awaitable<void> {
      set_segments(segments);
      co_return;
    };
    (void)rt::spawn_on(shared_.owner, moved).join_blocking();
  }

  state::ResumeState on_disk() {
    auto loaded = state::load(record_.state_path);
    EXPECT_TRUE(loaded.has_value()) << (loaded ? "" : state::load_error_text(loaded.error()));
    return loaded.value_or(state::ResumeState{});
  }

  // Marks the state file so that a later write shows.
  void mark() { std::ofstream(record_.state_path) << "marker"; }
  // Compares the whole content, so any rewrite shows. The marker isn't valid JSON, so on_disk()
  // fails until a save has replaced it.
  bool marked() { return engine_test::read_file(record_.state_path) == "marker"; }

  // Members are built in this order and destroyed in reverse: target_ needs dir_, shared_ takes
  // its strand from runtime_, and context_ lets go of the part file before either of them goes
  // away.
  TempDir dir_;
  fs::path target_ = dir_ / "f.bin";
  rt::Runtime runtime_{rt::Runtime::Options{.workers = 2, .blocking_threads = 2}};
  download::DownloadOptions options_;
  download::DownloadShared shared_{address("https://x.example/f.bin"), runtime_.make_strand()};
  download::ValidatorCell cell_;
  download::RequestNow request_{address("https://x.example/f.bin"), false};
  // Stands still while a save runs, so the measured duration is 0 s and the spacing after it is 0
  // s as well. Tests pass time by adding to it instead of sleeping.
  SaveClock::time_point now_ = SaveClock::time_point{} + 1h;
  download::SaveRecord record_;
  download::SaveContext context_;
};

// After a write, the record in memory must equal what the file loads as, since the next save
// compares against it. When nothing differs the file is left alone, but the time still moves on so
// that the schedule starts again from there.
TEST_F(StateWriter, TheFirstForcedSaveWritesAndAnUnchangedOneOnlyNotesTheTime) {
  set_segments({{0, 4096, kSize / 2}, {kSize / 2, kSize / 2, kSize}});
  ASSERT_TRUE(save(true).has_value());
  const auto written = on_disk();
  EXPECT_EQ(written.segments, (std::vector<SavedSegment>{{0, 4096, kSize / 2}, {kSize / 2, kSize / 2, kSize}}));
  EXPECT_EQ(written.validators, cell_.validators);
  EXPECT_EQ(record_.saved, written);
  EXPECT_EQ(record_.last.bytes, 4096u);
  EXPECT_FALSE(shared_.saving.load());

  mark();
  now_ += 1s;
  ASSERT_TRUE(save(true).has_value());
  EXPECT_TRUE(marked());
  EXPECT_EQ(record_.last.at, now_);
  EXPECT_EQ(record_.last.took, 0s);
}

// A part file its download made new has no state file beside it, so finishing it removes none;
// once a save has written one, the finish removes it with the rename.
TEST_F(StateWriter, TheFinishRemovesTheStateFileOfANewPartFileOnceOneWasWritten) {
  for (const bool saved : {false, true}) {
    SCOPED_TRACE(saved ? "saved" : "never saved");
    // The part file is locked while it is open, so the fixture's handle has to go before the same
    // file can be opened again.
    context_.part.reset();  // the fixture's, which holds the lock
    auto part = download::PartFile::open_existing(state::part_file_path(target_));
    ASSERT_TRUE(part.has_value());
    ASSERT_FALSE((*part)->set_length(kSize));
    (*part)->note_made_new();
    context_.part = *part;
    record_.saved.dest = target_;
    if (saved) {
      ASSERT_TRUE(save(true).has_value());
    }
    EXPECT_EQ(fs::exists(record_.state_path), saved);
    EXPECT_EQ(context_.part->described(), saved);
    // Leaves the handle that is moved into finish_part_file as the last one this test holds.
    context_.part.reset();
    auto finished = download::finish_part_file(shared_, std::move(*part), target_, kSize, std::nullopt);
    ASSERT_TRUE(finished.has_value()) << download::display_error(finished.error());
    EXPECT_EQ(fs::file_size(target_), kSize);
    EXPECT_FALSE(fs::exists(record_.state_path));
    EXPECT_FALSE(fs::exists(state::part_file_path(target_)));
    // The next round's part file.
    fs::remove(target_);
    std::ofstream(state::part_file_path(target_)).flush();
  }
}

// With no new bytes a save falls due after 30 s. It changes nothing on disk if the file is there,
// but a deleted file is written again, so a stalled download stays resumable.
TEST_F(StateWriter, AStalledDownloadRewritesOnlyAMissingFile) {
  ASSERT_TRUE(save(true).has_value());
  mark();
  now_ += 30s;
  ASSERT_TRUE(save(false).has_value());
  EXPECT_TRUE(marked());
  EXPECT_EQ(record_.last.at, now_);

  fs::remove(record_.state_path);
  now_ += 30s;
  ASSERT_TRUE(save(false).has_value());
  EXPECT_EQ(on_disk().segments, record_.saved.segments);
}

// The size is 100 MiB, so the step is 6,553,600 bytes. One byte less leaves the marker in place;
// the full step at the same clock time writes the file and becomes the new baseline.
TEST_F(StateWriter, ProgressIsSavedAfterAStep) {
  ASSERT_TRUE(save(true).has_value());
  mark();
  now_ += 2s;
  set_segments({{0, 6'553'599, kSize / 2}, {kSize / 2, kSize / 2, kSize}});
  ASSERT_TRUE(save(false).has_value());
  EXPECT_TRUE(marked());
  set_segments({{0, 6'553'600, kSize / 2}, {kSize / 2, kSize / 2, kSize}});
  ASSERT_TRUE(save(false).has_value());
  EXPECT_EQ(on_disk().segments[0].cursor, 6'553'600u);
  EXPECT_EQ(record_.last.bytes, 6'553'600u);
}

// Changed validators don't wait for a step, or a later resume would compare against the wrong tag.
// The 1000 new bytes are less than a step, so the file keeps the cursors from the last save and
// claims nothing new.
TEST_F(StateWriter, NewValidatorsAreWrittenAtOnceWithTheOldCursors) {
  ASSERT_TRUE(save(true).has_value());
  const auto saved_segments = record_.saved.segments;
  const LastSave last = record_.last;
  now_ += 2s;
  set_segments({{0, 1000, kSize / 2}, {kSize / 2, kSize / 2, kSize}});
  {
    cell_.validators.etag = "\"v2\"";
  }
  ASSERT_TRUE(save(false).has_value());
  const auto written = on_disk();
  EXPECT_EQ(written.validators.etag, "\"v2\"");
  EXPECT_EQ(written.segments, saved_segments);
  // Time and bytes stay as they were, so this early write doesn't put off the next save of the
  // cursors.
  EXPECT_EQ(record_.last.at, last.at);
  EXPECT_EQ(record_.last.bytes, last.bytes);
}

// The flag records that a download begun with a body has ended up at a request without one. The
// first save still has the body, so the flag stays false. The redirect is then written 2 s later
// without any progress, and the first URL is kept beside the final one.
TEST_F(StateWriter, APostRedirectedToAGetSetsFinalGet) {
  options_.post_body = std::make_shared<const std::string>("a=b");
  request_ = download::RequestNow{address("https://x.example/f.bin"), true};
  ASSERT_TRUE(save(true).has_value());
  EXPECT_FALSE(on_disk().final_get);

  request_ = download::RequestNow{address("https://cdn.example/f.bin"), false};
  now_ += 2s;
  ASSERT_TRUE(save(false).has_value());
  const auto written = on_disk();
  EXPECT_TRUE(written.final_get);
  EXPECT_EQ(written.final_url.href(), "https://cdn.example/f.bin");
  EXPECT_EQ(written.url.href(), "https://x.example/f.bin");
}

// If a failed save updated the baseline, the next one would find no difference and leave the state
// unsaved. The saving flag must be cleared on this path too.
TEST_F(StateWriter, AFailedWriteKeepsTheBaseline) {
  record_.state_path = dir_ / "gone/f.bin.vorq.json";
  const auto saved = record_.saved;
  const LastSave last = record_.last;
  set_segments({{0, 4096, kSize / 2}, {kSize / 2, kSize / 2, kSize}});
  const auto result = save(true);
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(download::display_error(result.error()).starts_with("disk: cannot save ")) << download::display_error(result.error());
  EXPECT_EQ(record_.saved, saved);
  EXPECT_EQ(record_.last.at, last.at);
  EXPECT_FALSE(shared_.saving.load());
}

// A state file that finds its disk full fails the save naming the folder.
TEST_F(StateWriter, AFullDiskIsNamedByItsFolder) {
  fixture::SmallDisk small(64 * 1024);
  if (!small.mounted()) GTEST_SKIP() << "this machine can't mount a tmpfs";
  {
    // Tries to write 64 blocks of 4 KiB, 256 KiB in all, onto a 64 KiB disk and stops once the
    // stream fails. The inner scope closes the file, so buffered data is out before the save runs.
    std::ofstream filler(small.path() / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    for (int i = 0; i < 64 && filler; ++i) filler.write(block.data(), block.size());
  }
  // Just the state file moves to the full disk. The part file stays in the temporary folder, so
  // its flush still succeeds and the error can come from the state file alone.
  record_.state_path = small.path() / "f.bin.vorq.json";
  set_segments({{0, 4096, kSize / 2}, {kSize / 2, kSize / 2, kSize}});
  const auto result = save(true);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(download::display_error(result.error()), "the disk is full: no room left in " + small.path().string());
}

// Cursors that claim no bytes are saved without flushing the part file; once bytes are claimed
// the flush comes first. A part "file" that cannot be flushed (a pipe) shows which save flushed.
TEST_F(StateWriter, OnlyASaveThatClaimsBytesFlushesThePartFile) {
  const std::tuple<const char*, std::vector<SavedSegment>, bool> cases[] = {
      {"nothing claimed: the first save", {{0, 0, kSize / 2}, {kSize / 2, kSize / 2, kSize}}, false},
      {"one byte claimed", {{0, 1, kSize / 2}, {kSize / 2, kSize / 2, kSize}}, true},
      {"bytes of the second segment", {{0, 0, kSize / 2}, {kSize / 2, kSize / 2 + 4096, kSize}}, true},
  };
  for (const auto& [name, segments, flushed] : cases) {
    SCOPED_TRACE(name);
    int ends[2] = {-1, -1};
    // fsync on a pipe fails with EINVAL, so a save that flushes returns an error and one that
    // doesn't flush succeeds.
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[1]);
    context_.part = std::make_shared<download::PartFile>(ends[0], state::part_file_path(target_));
    fs::remove(record_.state_path);
    // Forgets the segments of the round before, so the save again has a difference to write.
    record_.saved.segments.clear();
    set_segments(segments);
    const auto result = save(true);
    if (flushed) {
      ASSERT_FALSE(result.has_value());
      EXPECT_NE(download::display_error(result.error()).find("cannot flush the part file"), std::string::npos)
          << download::display_error(result.error());
      // The flush failed before the write, so no file may appear that claims the byte.
      EXPECT_FALSE(fs::exists(record_.state_path));
    } else {
      ASSERT_TRUE(result.has_value()) << download::display_error(result.error());
      EXPECT_EQ(on_disk().segments, segments);
    }
    EXPECT_FALSE(shared_.saving.load());
  }
}

// The writer writes bytes and only then moves the cursors, while the saves run; every state file
// read meanwhile must describe bytes that are in the part file. The writer keeps at most a few
// chunks ahead of the saves, so the two really interleave.
TEST_F(StateWriter, AStateFileNeverCoversBytesBeyondTheData) {
  constexpr std::uint64_t kHalf = 256 * 1024;
  constexpr std::uint64_t kChunk = 4096;
  constexpr int kAhead = 4;
  // The letter depends on the offset in the file alone, so a range can be checked whatever chunks
  // it was written in. Bytes not yet written read as zero and match no letter.
  auto pattern = [](std::uint64_t offset, std::uint64_t n) {
    std::string out(n, '\0');
    for (std::uint64_t i = 0; i < n; ++i) out[i] = static_cast<char>('a' + (offset + i) % 26);
    return out;
  };
  std::atomic<bool> done{false};
  std::atomic<int> saves{0};
  std::thread writer([&] {
    std::uint64_t cursors[2] = {0, kHalf};
    const std::uint64_t ends[2] = {kHalf, 2 * kHalf};
    // Before its first save the writer may put down 5 chunks (numbers 0 to 4) and then waits,
    // since 5 is more than (0 + 1) * 4. Each finished save lets it go 4 further.
    for (int chunks = 0; cursors[0] < ends[0] || cursors[1] < ends[1]; ++chunks) {
      while (chunks > (saves.load() + 1) * kAhead && !done) std::this_thread::yield();
      // Even chunks go to the first segment and odd ones to the second, so both cursors move
      // between saves. When one half is full, the other takes the rest.
      const int i = chunks % 2 == 0 && cursors[0] < ends[0] ? 0 : (cursors[1] < ends[1] ? 1 : 0);
      // The bytes must be written before the cursor moves past them. With the two swapped, a save
      // in between could claim a range that still holds zeros.
      if (context_.part->write_at(cursors[i], pattern(cursors[i], kChunk))) {
        ADD_FAILURE() << "write failed";
        break;
      }
      cursors[i] += kChunk;
      set_segments_on_owner({{0, cursors[0], kHalf}, {kHalf, cursors[1], kSize}});
    }
    done = true;
  });
  bool failed = false;
  // A writer that finishes before the first save would otherwise end the loop with nothing
  // checked.
  while (!failed && (!done || saves == 0)) {
    const auto saved = save(true);
    failed = !saved.has_value();
    EXPECT_TRUE(saved.has_value());
    for (const auto& s : failed ? std::vector<SavedSegment>{} : on_disk().segments) {
      // Reads back exactly what the state file claims. The writer only adds bytes at or past its
      // cursors, so this range no longer changes while it is compared.
      const auto bytes = download::read_part_range(*context_.part, s.start, s.cursor - s.start);
      failed = failed || !bytes || *bytes != pattern(s.start, s.cursor - s.start);
      EXPECT_FALSE(failed) << "segment at " << s.start << " up to " << s.cursor;
    }
    ++saves;
  }
  // Needed when the loop stops on a failure: the writer may be waiting for a save that won't come,
  // and the join would hang.
  done = true;
  writer.join();
  // The run has 128 chunks, and the last one has to wait for at least 31 saves. Asking for more
  // than 128 / 4 / 2 = 16 leaves room and still shows that saves and writes took turns.
  EXPECT_GT(saves.load(), static_cast<int>(2 * kHalf / kChunk / kAhead / 2));
}

}  // namespace
