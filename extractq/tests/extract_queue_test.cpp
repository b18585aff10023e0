/*
 * Drives the extraction queue from the test's thread in the role of the UI thread, while jobs run
 * on real worker threads. Most tests use a harness whose hooks replace the reader with a scripted
 * answer and record log lines, messages to the user and the jobs that ran. The worker's repaint
 * call is the signal that a result is ready; the test waits for it and then calls step, which
 * reports the job and may start the next. The last test leaves the reader and trash hooks out and
 * so extracts a real zip.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>

#include "extractq/extract_queue.h"
#include "testing/child_process.h"

namespace {

namespace fs = std::filesystem;
using extract::ErrorKind;

// The file name is taken from the path, so the two agree; passing false for complete gives a
// download still in progress, which must keep its archive out of the queue.
store::Item item(std::uint64_t id, const fs::path& dest, bool complete = true) {
  store::Item i;
  i.id = id;
  i.dest = dest;
  i.file_name = dest.filename().string();
  i.status = complete ? store::DownloadStatus::complete : store::DownloadStatus::downloading;
  return i;
}

// A queue whose jobs run a stand-in reader that answers from a script, with the log lines collected
// and a wait for the worker's repaint.
struct Harness {
  std::map<std::uint64_t, std::vector<std::string>> logs;
  std::vector<extractq::ExtractJob> ran;
  // Called on the worker thread without the lock, so a test sets it before it starts a job. The
  // default succeeds with two files in /d.
  std::function<extract::Result<extract::ExtractOutcome>(const extractq::ExtractJob&,
                                                         std::shared_ptr<const std::atomic<bool>>)>
      answer = [](const extractq::ExtractJob&, auto) { return extract::ExtractOutcome{.folder = "/d", .files = 2}; };
  std::mutex mutex;
  std::condition_variable woken;
  // Counts finished jobs as seen through repaint, guarded by the mutex. A count, unlike a flag,
  // still tells jobs apart when the next one ends before the test looks.
  int repaints = 0;
  std::vector<std::vector<fs::path>> trashed;
  settings::Settings settings{};

  std::vector<std::string> told;

  // Declared after the members its hooks use: members are destroyed in reverse order, so the queue
  // goes first and its destructor waits for the worker while the mutex, the answer and the records
  // still exist.
  extractq::ExtractQueue queue{extractq::QueueHooks{
      .push_log = [this](const std::vector<std::uint64_t>& ids, std::string line) { logs[ids.front()].push_back(std::move(line)); },
      .tell_failure = [this](std::string line) { told.push_back(std::move(line)); },
      .referrer_of = {},
      .repaint =
          [this] {
            std::lock_guard lock(mutex);
            ++repaints;
            woken.notify_all();
          },
      .mark_origin = {},
      .run = [this](const extractq::ExtractJob& job, std::shared_ptr<const std::atomic<bool>> stop,
                    const extractq::OriginMarker&) {
        {
          // The lock covers only the record. Holding it during the answer would block a test that
          // needs the mutex while a job is still running.
          std::lock_guard lock(mutex);
          ran.push_back(job);
        }
        return answer(job, std::move(stop));
      },
      .trash = [this](const std::vector<fs::path>& parts) {
        trashed.push_back(parts);
        return true;
      },
  }};

  // The number of repaints already dealt with by run_one. For two queued jobs the first call waits
  // for repaint 1, and its last step starts job 2; the second call finds that one running, skips
  // the starting step and waits for repaint 2.
  int reported = 0;
  // Starts the next job unless one runs, waits for its worker and reports it (which may start the
  // next job already).
  void run_one() {
    if (!queue.running()) ASSERT_TRUE(queue.step());
    std::unique_lock lock(mutex);
    // The predicate is checked before sleeping, so a worker that finished earlier isn't missed. A
    // failed ASSERT leaves only run_one, and the test's body goes on.
    ASSERT_TRUE(woken.wait_for(lock, std::chrono::seconds(30), [&] { return repaints > reported; }));
    ++reported;
    // Released before step, because a job started there takes the same mutex on its worker.
    lock.unlock();
    ASSERT_TRUE(queue.step());
  }
};

// An archive is refused both while it waits and after it was extracted; only the forced flag gets
// past the latter.
TEST(ExtractQueue, ArchiveIsQueuedOncePerRunUnlessAsked) {
  Harness h;
  const std::vector<store::Item> list{item(1, "/d/a.zip"), item(2, "/d/notes.txt"), item(3, "/d/b.zip", false)};
  EXPECT_TRUE(h.queue.queue_archive(list[0], list, h.settings, false));
  EXPECT_FALSE(h.queue.queue_archive(list[0], list, h.settings, false));  // waiting already
  EXPECT_FALSE(h.queue.queue_archive(list[1], list, h.settings, false));  // not an archive
  EXPECT_FALSE(h.queue.queue_archive(list[2], list, h.settings, false));  // not finished
  h.run_one();
  // The first line is written when the job starts, the second when step reports it.
  EXPECT_EQ(h.logs[1], (std::vector<std::string>{"Extracting the archive...", "Extracted 2 files to /d"}));
  EXPECT_FALSE(h.queue.queue_archive(list[0], list, h.settings, false));  // done in this run
  EXPECT_TRUE(h.queue.queue_archive(list[0], list, h.settings, true));    // the user asks again
}

// Parts are matched without regard to case, so ARCHIVE.part2.rar belongs to the set, but by folder
// too: the part2 in /e can't stand in for the unfinished one in /d.
TEST(ExtractQueue, MultiPartSetsWaitForEveryPart) {
  Harness h;
  std::vector<store::Item> list{item(1, "/d/archive.part1.rar"), item(2, "/d/ARCHIVE.part2.rar", false),
                                item(3, "/d/archive.part3.rar"), item(4, "/e/archive.part2.rar")};
  EXPECT_FALSE(h.queue.queue_archive(list[0], list, h.settings, false));
  list[1].status = store::DownloadStatus::complete;
  // Any part may trigger the set. Here it is the second, yet the job lists the ids of all three
  // and opens part1.
  EXPECT_TRUE(h.queue.queue_archive(list[1], list, h.settings, false));
  h.run_one();
  ASSERT_EQ(h.ran.size(), 1u);
  EXPECT_EQ(h.ran[0].ids, (std::vector<std::uint64_t>{1, 2, 3}));
  EXPECT_EQ(h.ran[0].archive, fs::path("/d/archive.part1.rar"));

  // The second part missing from the list altogether: nothing, ever.
  const std::vector<store::Item> gap{item(5, "/f/x.part1.rar"), item(6, "/f/x.part3.rar")};
  // Parts 1 and 3 are finished, but the gap in the numbering shows that the set is incomplete.
  EXPECT_FALSE(h.queue.queue_archive(gap[1], gap, h.settings, false));

  // Another package makes another set.
  std::vector<store::Item> packaged{item(7, "/g/y.7z.001"), item(8, "/g/y.7z.002")};
  // Only the second volume gets a package, which separates it from the first. The .001 makes a job
  // by itself, while the .002 has no first volume beside it and makes none.
  packaged[1].package = store::PackageTag{.id = 9};
  EXPECT_TRUE(h.queue.queue_archive(packaged[0], packaged, h.settings, false));
  EXPECT_TRUE(h.queue.queue_archive(packaged[1], packaged, h.settings, false) == false);
}

// Follows two archives through the prompt: the first holds it through a missing, a wrong and a
// right password, the second is turned away meanwhile and later cancelled.
TEST(ExtractQueue, PasswordWaitAndAnswer) {
  Harness h;
  h.answer = [](const extractq::ExtractJob& job, auto) -> extract::Result<extract::ExtractOutcome> {
    // A job without a password fails with needs_password, one with anything but "right" with
    // wrong_password, so the error shows whether the answer reached the job.
    if (job.password != std::optional<std::string>("right")) {
      return std::unexpected(extract::error_of(job.password ? ErrorKind::wrong_password : ErrorKind::needs_password));
    }
    return extract::ExtractOutcome{.folder = "/d", .files = 1};
  };
  const std::vector<store::Item> list{item(1, "/d/a.zip"), item(2, "/d/b.zip")};
  ASSERT_TRUE(h.queue.queue_archive(list[0], list, h.settings, false));
  ASSERT_TRUE(h.queue.queue_archive(list[1], list, h.settings, false));
  // Reporting a.zip opens the wait and also starts b.zip: an open prompt doesn't hold up the
  // queue.
  h.run_one();
  ASSERT_TRUE(h.queue.password_wait().has_value());
  EXPECT_EQ(h.queue.password_wait()->job.archive, fs::path("/d/a.zip"));
  EXPECT_FALSE(h.queue.password_wait()->wrong);
  // A second archive that needs a password while one waits is dropped with its line.
  h.run_one();
  EXPECT_EQ(h.logs[2].back(), "Couldn't extract b.zip: it needs a password");
  EXPECT_EQ(h.queue.password_wait()->job.archive, fs::path("/d/a.zip"));

  // The answer puts the waiting job back with its password. When that fails as wrong, the wait
  // returns with the text the user typed, ready to be corrected.
  h.queue.answer_password("wrong");
  h.run_one();
  ASSERT_TRUE(h.queue.password_wait().has_value());
  EXPECT_TRUE(h.queue.password_wait()->wrong);
  EXPECT_EQ(h.queue.password_wait()->start_text, "wrong");
  h.queue.answer_password("right");
  h.run_one();
  EXPECT_FALSE(h.queue.password_wait().has_value());
  EXPECT_EQ(h.logs[1].back(), "Extracted 1 file to /d");

  // Cancel drops the job and logs nothing more; the archive can be queued again.
  ASSERT_TRUE(h.queue.queue_archive(list[1], list, h.settings, false));
  h.run_one();
  // Counted after the job's own lines were written, so that the comparison below covers only what
  // cancelling adds.
  const auto lines = h.logs[2].size();
  h.queue.answer_password(std::nullopt);
  EXPECT_FALSE(h.queue.running());
  // False shows that the cancelled job was not put back: nothing ended and nothing was left to
  // start.
  EXPECT_FALSE(h.queue.step());
  EXPECT_EQ(h.logs[2].size(), lines);
  // Not forced, so this passes only if a cancelled archive doesn't count as already extracted.
  EXPECT_TRUE(h.queue.queue_archive(list[1], list, h.settings, false));
}

// For automatic jobs the notice comes up once per queue: a.7z gets it and b.7z doesn't. Asking for
// b.7z by hand brings it up again, since the user would otherwise see no reason for the failure.
TEST(ExtractQueue, SevenZipNoticeOnceForAutomaticJobs) {
  Harness h;
  h.answer = [](const extractq::ExtractJob&, auto) -> extract::Result<extract::ExtractOutcome> {
    return std::unexpected(extract::error_of(ErrorKind::seven_zip_missing));
  };
  const std::vector<store::Item> list{item(1, "/d/a.7z"), item(2, "/d/b.7z")};
  h.queue.queue_archive(list[0], list, h.settings, false);
  h.run_one();
  EXPECT_EQ(h.queue.take_seven_zip_notice(), std::optional<std::string>("a.7z"));
  h.queue.queue_archive(list[1], list, h.settings, false);
  h.run_one();
  EXPECT_EQ(h.queue.take_seven_zip_notice(), std::nullopt);
  h.queue.queue_archive(list[1], list, h.settings, true);
  h.run_one();
  EXPECT_EQ(h.queue.take_seven_zip_notice(), std::optional<std::string>("b.7z"));
}

// The user's own Extract that fails is told where it was asked, with the log's line, unless a
// window of its own follows or the download left the list; an automatic one only logs.
TEST(ExtractQueue, AFailedExtractionTheUserAskedForIsTold) {
  struct Case {
    const char* name;
    extract::ExtractError error;
    bool forced;
    bool told;
  };
  // Each reason to stay silent has its row: an automatic job, a prompt, a notice, and a download
  // that left. The log gets its line in these cases too, which the check for a non-empty log
  // relies on.
  const Case cases[] = {
      {"damaged, asked", extract::damaged("bad CRC"), true, true},
      {"damaged, automatic", extract::damaged("bad CRC"), false, false},
      {"not an archive, asked", extract::error_of(ErrorKind::not_archive), true, true},
      {"no room, asked", extract::io_error(std::make_error_code(std::errc::no_space_on_device), "writing"), true, true},
      {"needs a password: the prompt opens", extract::error_of(ErrorKind::needs_password), true, false},
      {"7-Zip missing: its notice opens", extract::error_of(ErrorKind::seven_zip_missing), true, false},
      {"stopped as the download left", extract::error_of(ErrorKind::cancelled), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new queue for each case, so that an open password wait or a notice already shown can't
    // affect the next one.
    Harness h;
    h.answer = [&](const extractq::ExtractJob&, auto) -> extract::Result<extract::ExtractOutcome> {
      return std::unexpected(c.error);
    };
    const std::vector<store::Item> list{item(1, "/d/a.zip")};
    ASSERT_TRUE(h.queue.queue_archive(list[0], list, h.settings, c.forced));
    h.run_one();
    ASSERT_FALSE(h.logs[1].empty());
    // What the user is told must equal the last log line word for word.
    EXPECT_EQ(h.told, c.told ? std::vector<std::string>{h.logs[1].back()} : std::vector<std::string>{});
  }
  // A second archive asking for a password while the prompt is open for another is dropped: the
  // user who asked for it learns so.
  Harness h;
  h.answer = [](const extractq::ExtractJob&, auto) -> extract::Result<extract::ExtractOutcome> {
    return std::unexpected(extract::error_of(ErrorKind::needs_password));
  };
  const std::vector<store::Item> list{item(1, "/d/a.zip"), item(2, "/d/b.zip")};
  ASSERT_TRUE(h.queue.queue_archive(list[0], list, h.settings, false));
  // Only b.zip is forced. The automatic a.zip runs first and takes the prompt, so the single
  // message must come from b.zip, which no window would explain.
  ASSERT_TRUE(h.queue.queue_archive(list[1], list, h.settings, true));
  h.run_one();
  h.run_one();
  EXPECT_EQ(h.told, std::vector<std::string>{"Couldn't extract b.zip: it needs a password"});
}

// The first download's job is running and the second's is waiting when both are removed, which
// covers stopping and dropping in one call.
TEST(ExtractQueue, RemovingTheDownloadStopsItsJob) {
  Harness h;
  // Runs until the stop flag is set, so the job can't end before the downloads are removed.
  // run_one would be no use here: it waits for a repaint that comes only after forget_downloads.
  h.answer = [](const extractq::ExtractJob&, std::shared_ptr<const std::atomic<bool>> stop)
      -> extract::Result<extract::ExtractOutcome> {
    while (!stop->load()) std::this_thread::yield();
    return std::unexpected(extract::error_of(ErrorKind::cancelled));
  };
  const std::vector<store::Item> list{item(1, "/d/a.zip"), item(2, "/d/b.zip")};
  h.queue.queue_archive(list[0], list, h.settings, false);
  h.queue.queue_archive(list[1], list, h.settings, false);
  ASSERT_TRUE(h.queue.step());
  h.queue.forget_downloads({1, 2});
  // The waiting job is gone at once; the running one stays until its worker has answered and step
  // has collected the result.
  EXPECT_EQ(h.queue.waiting(), 0u);
  std::unique_lock lock(h.mutex);
  ASSERT_TRUE(h.woken.wait_for(lock, std::chrono::seconds(30), [&] { return h.repaints > 0; }));
  lock.unlock();
  // True because a job ended; with nothing waiting, no other one starts.
  EXPECT_TRUE(h.queue.step());
  EXPECT_EQ(h.logs[1].back(), "Couldn't extract a.zip: it was stopped");
  EXPECT_FALSE(h.queue.running());
}

// With the run and trash hooks unset the queue uses its defaults, so this covers the whole way
// from a finished download to the unpacked folder and the trash.
TEST(ExtractQueue, RealArchiveMovedToTheTrashWhenAsked) {
  const fs::path dir = fixture::make_temp_folder("queue");
  const fs::path src = dir / "src";
  fs::create_directories(src);
  fixture::write_text_file(src / "a.txt", "a");
  fixture::write_text_file(src / "b.txt", "b");
  // The folder is handed to the shell as $0 rather than pasted into the script, so its characters
  // need no quoting. The test needs a zip program on the system.
  ASSERT_EQ(fixture::run_child({"/bin/sh", "-c", "cd \"$0\" && zip -q ../two.zip a.txt b.txt", src.string()},
                               dir / "zip.log", ""),
            0);
  ::setenv("VORQ_TEST_TRASH_DIR", (dir / "trash").c_str(), 1);
  std::vector<std::string> log;
  std::mutex mutex;
  std::condition_variable woken;
  bool done = false;
  std::vector<fs::path> marked;
  // Declared after the log, the mutex and the other variables its hooks capture, so it is
  // destroyed, and its worker waited for, before they are.
  extractq::ExtractQueue queue(extractq::QueueHooks{
      .push_log = [&](const std::vector<std::uint64_t>&, std::string line) { log.push_back(std::move(line)); },
      .repaint =
          [&] {
            std::lock_guard lock(mutex);
            done = true;
            woken.notify_all();
          },
      .mark_origin = [&](const fs::path& file, const extractq::ExtractJob&) { marked.push_back(file); },
  });
  settings::Settings settings{};
  // Has the archive moved away after a successful extraction; the variable set above sends it to a
  // folder of the test.
  settings.extract_delete = true;
  const std::vector<store::Item> list{item(1, dir / "two.zip")};
  ASSERT_TRUE(queue.queue_archive(list[0], list, settings, false));
  ASSERT_TRUE(queue.step());
  std::unique_lock lock(mutex);
  // The flag is set under the mutex and checked before sleeping, so a repaint that came before
  // this wait still counts.
  ASSERT_TRUE(woken.wait_for(lock, std::chrono::seconds(60), [&] { return done; }));
  lock.unlock();
  ASSERT_TRUE(queue.step());
  ::unsetenv("VORQ_TEST_TRASH_DIR");
  EXPECT_EQ(log, (std::vector<std::string>{"Extracting the archive...",
                                           "Extracted 2 files to " + (dir / "two").string(),
                                           "The archive was moved to the Trash"}));
  // One call for each of the two extracted files. The list is filled on the worker and read only
  // after step has reported the job.
  EXPECT_EQ(marked.size(), 2u);
  EXPECT_TRUE(fs::exists(dir / "trash" / "two.zip"));
  // The contents are compared as well, since the log line and the count alone wouldn't prove that
  // the files were unpacked into the folder named after the archive.
  EXPECT_EQ(fixture::read_text_file(dir / "two" / "b.txt"), "b");
  fs::remove_all(dir);
}

}  // namespace
