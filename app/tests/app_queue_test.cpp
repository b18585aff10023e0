// The queue tick without a network: schedules by the local clock, how many start, finishing and
// the after-queue actions; and the App's construction from a loaded list.
#include <gtest/gtest.h>

#include <ctime>
#include <thread>
#include <tuple>

#include "app/app.h"
#include "app/actions/sliced_commands.h"
#include "app/actions/stop_questions.h"
#include "app/slots/window_slots.h"
#include "app/jobs/jobs.h"
#include "app/jobs/running_job.h"
#include "app/limits/speed_limits.h"
#include "engine/transfer/limiter.h"
#include "scheduler/wake_state.h"
#include "app/list/id_marks.h"
#include "app/list/list_ops.h"
#include "app/list/rows_in_order.h"
#include "app/queues/queue_marks.h"
#include "app/queues/queue_tick.h"
#include "app/shutdown/shutdown.h"
#include "app/step/logic_step.h"
#include "debrid/transfer_job.h"
#include "store/store_file.h"
#include "testing/scoped_env.h"
#include "testing/temp_folder.h"
#include "testing/wave_file.h"

namespace {

using namespace std::chrono_literals;
using store::Day;

// A wall clock fixed at a local date and time, moved by hand.
struct FixedWall {
  // Shared, so the wall clock handed to an App keeps reading the same time point after later calls
  // of set. Until the first set it stands at the epoch, which is enough for tests that use no
  // schedule.
  std::shared_ptr<std::chrono::system_clock::time_point> now = std::make_shared<std::chrono::system_clock::time_point>();
  // Takes the fields as people write them and moves every clock already given out. It can be const
  // because only the shared time point changes, not the pointer to it.
  void set(int year, int month, int day, int hour, int minute, int second) const {
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, so December 2026 becomes 126 and 11.
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // A negative value lets mktime work out whether summer time applies on that date. The zero
    // left by the initialisation would claim standard time and could shift a summer date by an
    // hour.
    tm.tm_isdst = -1;
    *now = std::chrono::system_clock::from_time_t(std::mktime(&tm));
  }
  // Only the wall clock is under the test's control; the steady clock is the real one. Anything
  // measured with steady time therefore has to be waited for or set back by hand, as the saving
  // test does with last_save.
  app::Clocks clocks() const {
    auto at = now;
    // The lambda holds a copy of the shared pointer rather than a reference to this struct, so the
    // App's clock stays valid whichever of the two is destroyed first.
    return app::Clocks{.steady = [] { return std::chrono::steady_clock::now(); }, .wall = [at] { return *at; }};
  }
};

// Builds an App that reads the given wall clock. With no queues passed, create_app supplies its
// default ones, which is why many tests use queues[0] without adding it. The headless flag is set
// on the finished App, so it has no part in what create_app itself does.
std::unique_ptr<app::App> make_app(const FixedWall& wall, std::vector<store::Queue> queues = {}) {
  app::AppStart start;
  start.queues = std::move(queues);
  start.clocks = wall.clocks();
  auto made = app::create_app(std::move(start));
  made->headless = true;
  return made;
}

// Puts a new download both in the list and in the queue with the given index, and returns its id.
// The status is only a label: no job is attached, so a test that needs one sets entry.job itself.
// It does not mark the list dirty either.
std::uint64_t add_queued(app::App& app, std::size_t queue, store::DownloadStatus status = store::DownloadStatus::queued) {
  store::Item item;
  item.id = app.next_id++;
  item.url = *url::Url::parse("http://127.0.0.1:9/f" + std::to_string(item.id));
  item.status = status;
  app.items.push_back(app::ListEntry{.item = item});
  app.queues[queue].items.push_back(item.id);
  return item.id;
}

// A time counts as crossed when it lies after the previous tick and not after this one, so two
// ticks in a row cannot both fire it. When the date moves on by a day the span wraps over
// midnight. When the clock goes back, by hours or by a date, nothing is crossed.
TEST(QueueSchedule, TimesAreCrossedOnceAndNeverByAClockSetBack) {
  const Day today{2026, 10, 25}, tomorrow{2026, 10, 26}, yesterday{2026, 10, 24};
  struct Case {
    const char* name;
    // Seconds since local midnight: t is the scheduled time and prev_s the second of the previous
    // tick.
    std::uint32_t t, prev_s;
    Day prev_day;
    std::uint32_t now_s;
    Day day;
    bool crossed;
  };
  // 3600 is 01:00:00. Between 3599 and 3600 it is crossed, but with a previous tick at 3600 it has
  // already had its turn. Over midnight, from 86398 to 1, both 86399 and 0 lie in the span and
  // 43200 does not. In the fall-back rows the new second is lower than the old one on the same
  // date, so 8000 does not fire although it lies between 5400 and 9000.
  const Case cases[] = {
      {"passed in this tick", 3600, 3599, today, 3601, today, true},
      {"reached exactly", 3600, 3599, today, 3600, today, true},
      {"equal to the previous tick", 3600, 3600, today, 3601, today, false},
      {"not reached yet", 3600, 3000, today, 3500, today, false},
      {"midnight: late start", 86399, 86398, today, 1, tomorrow, true},
      {"midnight: early start", 0, 86398, today, 1, tomorrow, true},
      {"midnight: mid-day start", 43200, 86398, today, 1, tomorrow, false},
      {"fall-back: an hour repeats", 5400, 9000, today, 5399, today, false},
      {"fall-back: the repeated hour", 8000, 9000, today, 5400, today, false},
      {"clock set back a day", 43200, 3600, today, 50000, yesterday, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(app::time_crossed(c.t, c.prev_s, c.prev_day, c.now_s, c.day), c.crossed) << c.name;
}

// The ticked days guard only the start time. A queue that is already running is stopped at its
// stop time even on a day that is not ticked, since otherwise a queue started by hand or running
// past midnight would go on.
TEST(QueueSchedule, StartsOnTickedDaysAndStopsOnEveryDay) {
  FixedWall wall;
  wall.set(2026, 12, 16, 9, 59, 58);  // a Wednesday
  store::Queue queue;
  queue.name = "Night";
  queue.schedule.start_at = store::ClockTime{10, 0, 0};
  queue.schedule.stop_at = store::ClockTime{11, 0, 0};
  queue.schedule.days = {true, true, true, false, true, true, true};  // not on Wednesdays
  // The scheduled queue comes third, after a main and a synchronization queue, hence index 2 in
  // the calls below.
  auto app = make_app(wall, {store::Queue{.name = "Main"}, store::Queue{.name = "Sync", .sync = true}, queue});
  add_queued(*app, 2);  // keeps the queue from finishing at once

  // One second past the start time, so the start is crossed in this tick and only the day can hold
  // the queue back.
  wall.set(2026, 12, 16, 10, 0, 1);
  app::queue_tick(*app);
  EXPECT_FALSE(app::queue_running(*app, 2)) << "Wednesday is not ticked";

  // Days are indexed from Sunday as 0, which makes index 3 Wednesday.
  app->queues[2].schedule.days[3] = true;
  // The tick above has moved the previous second past 10:00:00. Setting it back to 35998, that is
  // 09:59:58, lets the next tick cross 36000 again while the wall clock stays where it is.
  app->tick_second = 9 * 3600 + 59 * 60 + 58;
  app::queue_tick(*app);
  EXPECT_TRUE(app::queue_running(*app, 2));

  // Wednesday is unticked again while the queue runs, so the stop below happens on a day that
  // would not allow a start.
  app->queues[2].schedule.days[3] = false;
  // Exactly the stop time: a time reached on the second counts as crossed.
  wall.set(2026, 12, 16, 11, 0, 0);
  app::queue_tick(*app);
  EXPECT_FALSE(app::queue_running(*app, 2));
}

// A tick fills the places that the downloads already running leave free, and no more than there
// are downloads waiting.
TEST(QueueTick, StartsUpToFilesAtOnce) {
  FixedWall wall;
  wall.set(2026, 12, 16, 12, 0, 0);
  struct Case {
    std::uint32_t files_at_once;
    int running;
    int waiting;
    int tried;
  };
  // A limit of 0 works as 1, so one of three is tried. With 2 places and 3 running the free count
  // must come out as 0 rather than wrap below zero. With 4 places and 1 running three are free,
  // but only the two that wait can be tried.
  const Case cases[] = {{0, 0, 3, 1}, {2, 0, 3, 2}, {2, 3, 2, 0}, {4, 1, 2, 2}};
  for (const auto& c : cases) {
    auto app = make_app(wall);
    app->queues[0].files_at_once = c.files_at_once;
    // These have the downloading status and no job; the status is enough for them to take up
    // places.
    for (int i = 0; i < c.running; ++i) add_queued(*app, 0, store::DownloadStatus::downloading);
    for (int i = 0; i < c.waiting; ++i) add_queued(*app, 0);
    // Marks the queue as running without start_queue, which does a round of queue work of its own.
    // The single tick below is then the only one that can try downloads, and the count of marks
    // belongs to it alone.
    app::set_queue_running(*app, 0, true);
    app::queue_tick(*app);
    // Without a runtime every start fails at once, which marks exactly the ones that were tried.
    EXPECT_EQ(app->retry_marks.size(), static_cast<std::size_t>(c.tried)) << c.files_at_once << "/" << c.running;
  }
}

// Stop All stops the running queues too: a queue left running started its next downloads at the
// next tick, so the downloads Stop All had just stopped were followed by others.
TEST(QueueTick, StopAllStopsTheRunningQueues) {
  FixedWall wall;
  wall.set(2026, 12, 16, 12, 0, 0);
  auto app = make_app(wall, {store::Queue{.name = "Main download queue"}, store::Queue{.name = "Night"}});
  // With one file at a time, the end of the running download frees the only place. A queue still
  // running would then try one of the waiting downloads at the next tick and leave a retry mark.
  app->queues[0].files_at_once = 1;
  app->queues[1].files_at_once = 1;
  const auto running = add_queued(*app, 0, store::DownloadStatus::downloading);
  // An empty slot is enough to make the entry count as having a job when stop_all looks at it.
  app::find_entry(*app, running)->job = app::JobSlot{};
  for (int i = 0; i < 3; ++i) add_queued(*app, 0);
  add_queued(*app, 1);
  app::set_queue_running(*app, 0, true);
  app::stop_all(*app);
  app::find_entry(*app, running)->job.reset();  // the poll saw the job end
  app::find_entry(*app, running)->item.status = store::DownloadStatus::stopped;
  // Each round moves the wall clock on by a second, so these are three separate ticks with a free
  // place and three downloads waiting.
  for (int second = 1; second <= 3; ++second) {
    wall.set(2026, 12, 16, 12, 0, second);
    app::queue_tick(*app);
  }
  EXPECT_FALSE(app::queue_running(*app, 0));
  EXPECT_FALSE(app::queue_running(*app, 1)) << "a queue that was not running stays so";
  // Without a runtime every start fails at once and is marked: none was tried.
  EXPECT_TRUE(app->retry_marks.empty());
}

// Slot 2 of the sounds plays when a queue starts and slot 3 when it finishes. SDL's disk driver
// writes the samples to a file instead of a device, and the test waits until that file holds the
// expected pattern.
TEST(QueueTick, AStartedAndAFinishedQueuePlayTheirTickedSounds) {
  fixture::TempFolder folder("queue-sounds");
  const std::string started = fixture::pcm_pattern(2205, 2);
  const std::string stopped = fixture::pcm_pattern(2205, 3);
  fixture::write_wave_file(folder.path() / "started.wav", started);
  fixture::write_wave_file(folder.path() / "stopped.wav", stopped);
  fixture::ScopedEnv driver("SDL_AUDIODRIVER", "disk");
  // Shortens the disk driver's pause between buffers, so the sound is written faster than it would
  // play.
  fixture::ScopedEnv delay("SDL_DISKAUDIODELAY", "1");
  fixture::ScopedEnv offscreen("VORQ_OFFSCREEN", std::nullopt);
  FixedWall wall;
  wall.set(2026, 12, 16, 12, 0, 0);
  auto app = make_app(wall);
  app->settings.sounds[2] = {.on = true, .file = (folder.path() / "started.wav").string()};
  app->settings.sounds[3] = {.on = true, .file = (folder.path() / "stopped.wav").string()};
  {
    // The driver takes its output file from the environment, so each sound gets a scope with its
    // own path. The wait for the samples has to stay inside the scope, before the variable is put
    // back.
    fixture::ScopedEnv out("SDL_DISKAUDIOFILE", (folder.path() / "started.raw").string());
    // An empty queue starts and finishes in one call and would trigger both sounds. Switching one
    // off leaves a single pattern in each output file.
    app->settings.sounds[3].on = false;
    app::start_queue(*app, 0);  // an empty queue: started and at once finished
    EXPECT_TRUE(fixture::wait_for_samples(folder.path() / "started.raw", started));
  }
  fixture::ScopedEnv out("SDL_DISKAUDIOFILE", (folder.path() / "stopped.raw").string());
  app->settings.sounds[2].on = false;
  app->settings.sounds[3].on = true;
  app::start_queue(*app, 0);
  EXPECT_TRUE(fixture::wait_for_samples(folder.path() / "stopped.raw", stopped));
}

// A queue with nothing left to do finishes inside start_queue, without a separate tick, and its
// after-queue actions are taken at that moment.
TEST(QueueTick, FinishedQueueRunsItsAfterActions) {
  FixedWall wall;
  wall.set(2026, 12, 16, 12, 0, 0);
  auto app = make_app(wall);
  app->queues[0].schedule.exit_when_done = true;
  app::start_queue(*app, 0);
  EXPECT_FALSE(app::queue_running(*app, 0));
  EXPECT_TRUE(app->exit_requested);

  auto both = make_app(wall);
  // Both exit and turn off are ticked here. The power action wins: it sets a deadline that carries
  // the kind and the force flag, and the exit is not requested as well.
  both->queues[0].schedule.exit_when_done = true;
  both->queues[0].schedule.turn_off = store::PowerAction::hibernate;
  both->queues[0].schedule.force_close = true;
  // A complete download counts as done, so this queue finishes as readily as the empty one above.
  const auto done = add_queued(*both, 0, store::DownloadStatus::complete);
  (void)done;
  app::start_queue(*both, 0);
  ASSERT_TRUE(both->power_deadline.has_value());
  EXPECT_EQ(both->power_deadline->kind, store::PowerAction::hibernate);
  EXPECT_TRUE(both->power_deadline->force);
  EXPECT_FALSE(both->exit_requested);
}

// A running queue with wake ticked makes the App hold the computer awake, and a tick after the
// queue has stopped gives the hold up.
TEST(QueueTick, KeepsTheComputerAwakeWhileAWakingQueueRuns) {
  FixedWall wall;
  wall.set(2026, 12, 16, 12, 0, 0);
  auto app = make_app(wall);
  auto reasons = std::make_shared<std::vector<std::optional<std::string>>>();
  // Takes the place of the real request to the system. Returning true means granted, without which
  // keeping would not become true.
  app->wake_state->requester = [reasons](const std::optional<std::string>& reason) {
    reasons->push_back(reason);
    return true;
  };
  // The wake timer request is replaced too, so the test does not touch the machine's own timers.
  app->wake_state->ask_timer = [](const std::optional<platform::WakeRequest>&) { return std::optional<std::string>(); };
  app->queues[0].schedule.wake = true;
  add_queued(*app, 0, store::DownloadStatus::error);  // keeps failing: the queue stays running
  app::start_queue(*app, 0);
  ASSERT_TRUE(app::queue_running(*app, 0));
  // The hold is asked for on the worker; a later tick sees it granted.
  const auto until = std::chrono::steady_clock::now() + 5s;
  // Ticks again and again because the answer comes from another thread. The deadline of five
  // seconds turns a hold that is not granted into a failed expectation instead of an endless loop.
  while (!app->wake_state->keeping && std::chrono::steady_clock::now() < until) {
    app::queue_tick(*app);
    std::this_thread::sleep_for(2ms);
  }
  EXPECT_TRUE(app->wake_state->keeping);
  // Stopping only changes the queue; the release is expected after the one tick that follows,
  // without waiting for the worker.
  app::stop_queue(*app, 0);
  app::queue_tick(*app);
  EXPECT_FALSE(app->wake_state->keeping);
}

// With no retries allowed a failed download counts as finished at once. The queue therefore ends
// within start_queue and the download gets no retry mark, unlike in the wake test, where the
// default retries keep such a queue running.
TEST(QueueTick, RetriesStopAtTheLimitAndAZeroLimitFinishesAtOnce) {
  FixedWall wall;
  wall.set(2026, 12, 16, 12, 0, 0);
  auto app = make_app(wall);
  app->queues[0].schedule.retries = 0;
  const auto id = add_queued(*app, 0, store::DownloadStatus::error);
  app::start_queue(*app, 0);
  EXPECT_FALSE(app::queue_running(*app, 0));
  EXPECT_FALSE(app->retry_marks.contains(id));
}

// Starting a complete download changes neither its status nor its log, but it still clears the
// mark that the user had stopped it. When the quota is used up, a start turns into a wait instead.
TEST(StartDownload, LeavesRunningAndCompleteDownloadsAlone) {
  FixedWall wall;
  auto app = make_app(wall);
  const auto complete = add_queued(*app, 0, store::DownloadStatus::complete);
  app->user_stopped.insert(complete);
  app::start_download(*app, complete, false);
  EXPECT_EQ(app::find_entry(*app, complete)->item.status, store::DownloadStatus::complete);
  EXPECT_TRUE(app::find_entry(*app, complete)->item.log.empty());
  EXPECT_FALSE(app->user_stopped.contains(complete));

  // The quota is put into its reached state by hand, so no bytes have to be counted first.
  app->settings.limits_on = true;
  app->limit_reached = true;
  const auto held = add_queued(*app, 0, store::DownloadStatus::stopped);
  app::start_download(*app, held, false);
  // A second start of a download that is already held back must not enter it twice; held_back is
  // expected to contain the id once.
  app::start_download(*app, held, false);
  EXPECT_EQ(app->held_back, std::vector<std::uint64_t>{held});
  EXPECT_EQ(app::find_entry(*app, held)->item.status, store::DownloadStatus::queued);
  EXPECT_EQ(app::find_entry(*app, held)->item.log.back().text, "Waiting: the download limit is reached (Scheduler)");
}

// Creating the App repairs and completes what was loaded: the zoom, the queues, the categories,
// the speed limit switch and the members of the queues.
TEST(CreateApp, DefaultsFromTheLoadedList) {
  FixedWall wall;
  struct ZoomCase {
    std::uint16_t size;
    float zoom;
  };
  // The size is a percentage brought to the nearest zoom step. Halfway between 100 and 125 is
  // 112.5, so 112 goes down to 1.0 and 113 up to 1.25, while 250 is held at 2.0. Quarter steps are
  // exact in a float, so comparing for equality is sound.
  for (const auto& c : {ZoomCase{100, 1.0F}, ZoomCase{112, 1.0F}, ZoomCase{113, 1.25F}, ZoomCase{250, 2.0F}}) {
    app::AppStart start;
    start.settings.interface_size = c.size;
    start.clocks = wall.clocks();
    EXPECT_EQ(app::create_app(std::move(start))->zoom, c.zoom) << c.size;
  }

  app::AppStart start;
  start.clocks = wall.clocks();
  // A single queue is not accepted as it stands: the App ends up with the main and the
  // synchronization queue, and the loaded name is gone.
  start.queues = {store::Queue{.name = "Lonely"}};
  store::Item torrent;
  torrent.id = 1;
  torrent.torrent = store::TorrentSpec{};
  // A download with a torrent spec is filed under torrents, whatever category was stored with it.
  torrent.category = settings::BuiltinCategory::music;
  store::Item orphan;
  orphan.id = 2;
  // No custom category with this id is in the settings, so the download falls back to the general
  // category.
  orphan.category = settings::CustomCategoryId{77};
  start.entries = app::list_entries({torrent, orphan});
  // This setting switches the speed limit on when the App is created; speed_limit_on itself is
  // left untouched here.
  start.settings.limiter_on_startup = true;
  auto app = app::create_app(std::move(start));
  ASSERT_EQ(app->queues.size(), 2U);
  EXPECT_EQ(app->queues[0].name, "Main download queue");
  EXPECT_EQ(app->queues[1].name, "Synchronization queue");
  EXPECT_FALSE(app->queues[0].sync);
  EXPECT_TRUE(app->queues[1].sync);
  EXPECT_EQ(app->queues[0].files_at_once, 4U);
  EXPECT_EQ(app->items[0].item.category, settings::Category(settings::BuiltinCategory::torrents));
  EXPECT_EQ(app->items[1].item.category, settings::Category(settings::BuiltinCategory::general));
  EXPECT_TRUE(app->settings.speed_limit_on);

  app::AppStart again;
  again.clocks = wall.clocks();
  // Two queues are kept as loaded. The second is marked running by its startup flag, and it is
  // still running at the check although its only member is dropped, since no tick has had the
  // chance to finish it.
  again.queues = {store::Queue{.name = "A"}, store::Queue{.name = "B"}};
  again.queues[1].schedule.start_on_startup = true;
  // Queue members that name no download (the list edited by hand) are dropped as it is read.
  store::Item listed;
  listed.id = 5;
  again.entries = app::list_entries({listed});
  // Only 5 names a loaded download, so 6 and 7 go and the queue is left with 5 alone.
  again.queues[0].items = {6, 5, 7};
  again.queues[1].items = {6};
  auto second = app::create_app(std::move(again));
  EXPECT_FALSE(app::queue_running(*second, 0));
  EXPECT_TRUE(app::queue_running(*second, 1));
  EXPECT_EQ(second->queues[0].items, std::vector<std::uint64_t>{5});
  EXPECT_TRUE(second->queues[1].items.empty());
}

// Dropping the App saves the requests that still wait. The pending one is kept in each case. The
// one in the open window adds a new download only if the window is neither being cancelled nor has
// already started its download, which would otherwise be listed twice.
TEST(Shutdown, KeepsTheOpenRequestOnceAndOnlyWhenNotCancelled) {
  FixedWall wall;
  const std::tuple<const char*, bool, bool, std::size_t> cases[] = {
      {"open", false, false, 2},
      {"being cancelled", true, false, 1},
      {"already started early", false, true, 1},
  };
  for (const auto& [name, closing, started, added] : cases) {
    const auto list = *store::downloads_path();
    // The list file is removed before each case so that the count read back at the end belongs to
    // this App only.
    std::filesystem::remove(list);
    auto app = make_app(wall);
    const auto before = app->items.size();
    app->pending_adds.push_back(app::PendingAdd{.address = *url::Url::parse("http://127.0.0.1:9/waiting.bin")});
    app->slots->file_info = app::FileInfoWindow{};
    app->slots->file_info->request.address = *url::Url::parse("http://127.0.0.1:9/open.bin");
    app->slots->file_info->closing = closing;
    // For the open window this is 0 + 2: the pending request and the window's own. For a window
    // that started early it is 0 + 1, and the block below adds one for the download it started, so
    // both cases end at 2.
    std::size_t expected = before + added;
    std::uint64_t started_id = 0;
    if (started) {
      // Not in the list file until the window keeps it, as the early start adds it.
      store::Item item;
      item.id = started_id = app->next_id++;
      item.url = app->slots->file_info->request.address;
      item.status = store::DownloadStatus::downloading;
      app->items.push_back(app::ListEntry{.item = item, .transient = true});
      app->slots->file_info->started_id = started_id;
      // The text sits only in the window, so finding it in the saved download shows that shutdown
      // copied it over before saving.
      app->slots->file_info->description = "kept";
      ++expected;
    }
    // Takes the App over and does the final save, so the file may be read only after this call.
    app::drop_app(std::move(app));
    const auto loaded = store::load_downloads();
    EXPECT_EQ(loaded.items.size(), expected) << name;
    if (started) {
      const auto kept = std::ranges::find(loaded.items, started_id, &store::Item::id);
      ASSERT_NE(kept, loaded.items.end()) << "the download the window started is kept";
      EXPECT_EQ(kept->description, "kept");
      EXPECT_EQ(std::ranges::count(loaded.queues[0].items, started_id), 1) << "it waits in the first queue";
    }
    if (!closing && !started) {
      // The index before is the first place after the downloads the App had at the start. The
      // window's request must be there, ahead of the pending one.
      EXPECT_EQ(loaded.items[before].file_name, "open.bin") << "the open window's request comes first";
      EXPECT_EQ(loaded.queues[0].items.size(), 2U) << name;
    }
  }
}

// A hand-off whose sender waits for the verdict and that arrives after the last frame is kept
// like the window's late hand-offs, and its "ok" comes once the final save holds it.
TEST(Shutdown, VerdictHandOffsOfTheLastFrameAreKeptOnceSaved) {
  FixedWall wall;
  std::filesystem::remove(*store::downloads_path());
  // The test keeps the sending end and the App gets the receiving one, so requests can be put in
  // without a second process.
  auto [sender, receiver] = ipc::handoff_queue();
  app::AppStart start;
  start.clocks = wall.clocks();
  start.requests = std::move(receiver);
  auto app = app::create_app(std::move(start));
  app->headless = true;

  struct Case {
    const char* name;
    ipc::LaunchRequest request;
    std::string verdict;
  };
  // Builds a request with nothing but an address; the three special cases below each add the one
  // field that changes their verdict.
  auto request = [](std::string address) {
    ipc::LaunchRequest r;
    r.url = std::move(address);
    return r;
  };
  auto video = request("https://a.example/watch");
  video.video_page = "https://a.example/watch";
  auto elsewhere = request("https://a.example/elsewhere.zip");
  // The root folder lies outside the download folders, which is enough for a request to be refused
  // at this point.
  elsewhere.dir = "/";
  auto automation = request("https://a.example/list");
  automation.query = "list";
  std::vector<Case> cases;
  cases.push_back({"a plain download", request("https://a.example/late.zip"), "ok"});
  cases.push_back({"a video page", video, "refused: Zaro is stopping"});
  cases.push_back({"a folder outside the download folders", elsewhere, "refused: Zaro is stopping"});
  cases.push_back({"an automation request", automation, "(no answer)"});
  std::vector<ipc::AnswerReceiver> verdicts;
  for (auto& c : cases) {
    auto [answer, verdict] = ipc::answer_slot();
    // The answer end travels with the hand-off and the verdict end stays here. No logic step runs
    // between sending and dropping the App, so the requests are still in the queue when the
    // shutdown begins.
    ASSERT_TRUE(sender.send(ipc::HandOff{c.request, std::move(answer)}));
    verdicts.push_back(std::move(verdict));
  }
  app::drop_app(std::move(app));
  // Waiting for zero milliseconds means that the verdict must already be there when drop_app
  // returns. An empty result is turned into the text that the automation case expects.
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(verdicts[i].wait_for(0ms).value_or("(no answer)"), cases[i].verdict) << cases[i].name;

  // Only the plain download may be in the saved list, and it must also be a member of the first
  // queue. That matches its being the only request that was answered with ok.
  const auto loaded = store::load_downloads();
  ASSERT_EQ(loaded.items.size(), 1U);
  EXPECT_EQ(loaded.items[0].url.href(), "https://a.example/late.zip");
  EXPECT_EQ(loaded.queues.at(0).items, std::vector<std::uint64_t>{loaded.items[0].id});
}

// One step empties the whole list of queued notices, and the last one added is the one shown; the
// earlier ones are not kept for later steps.
TEST(LogicStep, ShowsOnlyTheNewestOfTheNoticesQueuedInOneStep) {
  FixedWall wall;
  auto app = make_app(wall);
  for (const char* text : {"one", "two", "three"}) app->slots->queued_notices.push_back(app::Notice{.title = "T", .text = text});
  app::logic_step(*app);
  ASSERT_TRUE(app->slots->notice.has_value());
  EXPECT_EQ(app->slots->notice->text, "three");
  EXPECT_TRUE(app->slots->queued_notices.empty());
}

// A limit of 0 is counted as 1 MB, that is 1,048,576 bytes. Switching the limits off clears the
// reached state and starts what was held back.
TEST(Quota, AZeroLimitMeansOneMegabyteAndSwitchingItOffResumes) {
  FixedWall wall;
  auto app = make_app(wall);
  app->settings.limits_on = true;
  app->settings.limits_mb = 0;
  app->settings.limits_hours = 0;
  const auto id = add_queued(*app, 0, store::DownloadStatus::stopped);
  // The references to the entry and its item are used to the end of the test, which works because
  // no further download is added to the list.
  auto& entry = *app::find_entry(*app, id);
  auto& item = entry.item;
  // Only downloads with a job gain bytes.
  auto transfer = std::make_shared<debrid_torrents::TransferJob>();
  transfer->shared = std::make_shared<debrid_torrents::TransferShared>();
  entry.job = app::JobSlot{.job = std::make_shared<app::RunningJob>(transfer)};
  // The job is attached by hand, so the flag that jobs may be running has to be set by hand as
  // well.
  app->jobs_may_run = true;
  app::apply_quota(*app);  // first sight of the download counts nothing
  // One byte short of the megabyte, counted from the zero seen in the first call, so the limit is
  // not reached yet.
  item.downloaded = 1'048'575;
  app::apply_quota(*app);
  EXPECT_FALSE(app->limit_reached);
  // A job that ended since the last count still has its last bytes counted.
  entry.job.reset();
  app->jobs_may_run = false;
  // The one byte more brings the total to exactly 1,048,576, which already counts as reached.
  item.downloaded = 1'048'576;
  app::apply_quota(*app);
  EXPECT_TRUE(app->limit_reached);
  ASSERT_TRUE(app->slots->limit_notice.has_value());
  // The notice carries the setting as entered, 0, and not the 1 MB it is counted as.
  EXPECT_EQ(app->slots->limit_notice->mb, 0U);

  // The second id belongs to no download in the list. Resuming has to pass over it and still leave
  // held_back empty.
  app->held_back = {id, 424242};
  item.status = store::DownloadStatus::queued;
  app->settings.limits_on = false;
  app::apply_quota(*app);
  EXPECT_FALSE(app->limit_reached);
  EXPECT_TRUE(app->held_back.empty());
  EXPECT_NE(item.status, store::DownloadStatus::queued);  // started again (here without a runtime: it fails)
}

// A download the quota stopped waits for the quota: once its job has ended it shows Waiting, not
// Stopped (the end of its job used to overwrite the wait), for a running transfer and for one
// waiting for a connection; one the user stops meanwhile shows Stopped, and so does one started
// while the limit holds that the user stops (Stop could not reach it: it has no job).
TEST(Quota, ADownloadTheLimitStoppedWaitsOnceItsJobEnds) {
  FixedWall wall;
  auto app = make_app(wall);
  app->settings.limits_on = true;
  app->settings.limits_mb = 1;
  const auto running = add_queued(*app, 0, store::DownloadStatus::downloading);
  const auto waiting = add_queued(*app, 0, store::DownloadStatus::downloading);
  const auto stopped_by_hand = add_queued(*app, 0, store::DownloadStatus::downloading);
  // The shared states are kept here so that the test can later report the end of each transfer in
  // place of an engine.
  std::vector<std::shared_ptr<debrid_torrents::TransferShared>> transfers;
  for (const auto id : {running, stopped_by_hand}) {
    auto transfer = std::make_shared<debrid_torrents::TransferJob>();
    transfer->shared = std::make_shared<debrid_torrents::TransferShared>();
    transfers.push_back(transfer->shared);
    app::find_entry(*app, id)->job = app::JobSlot{.job = std::make_shared<app::RunningJob>(transfer)};
  }
  // A job that waits its turn has no transfer behind it and so no shared state to set; poll_job
  // must see its end without one.
  app::find_entry(*app, waiting)->job =
      app::JobSlot{.job = std::make_shared<app::RunningJob>(app::RunningJob::WaitingTurn{})};
  app->jobs_may_run = true;
  app::apply_quota(*app);
  // One download alone gains the whole megabyte, yet reaching the limit stops and holds back all
  // three, in list order.
  app::find_entry(*app, running)->item.downloaded = 1'048'576;
  app::apply_quota(*app);
  ASSERT_TRUE(app->limit_reached);
  ASSERT_EQ(app->held_back, (std::vector<std::uint64_t>{running, waiting, stopped_by_hand}));
  const std::vector<std::uint64_t> by_hand{stopped_by_hand};
  // The user's stop comes after the quota's and before the jobs have ended. It has to take the
  // download out of the waiting ones, or its end would show Waiting.
  app::pause_downloads(*app, by_hand);
  // Plays the engine's part: both transfers report that they have stopped, which the polls below
  // pick up.
  for (const auto& shared : transfers) shared->end = debrid_torrents::EndState::Stopped;
  for (const auto id : {running, waiting, stopped_by_hand}) {
    auto& entry = *app::find_entry(*app, id);
    EXPECT_TRUE(app::poll_job(*app, entry)) << id;
    EXPECT_FALSE(entry.job) << id;
  }
  const app::IdMarks queued = app::queued_ids(*app);
  // Looks the entry up anew on each call, so it still works after another download is added to the
  // list below.
  const auto status = [&](std::uint64_t id) { return app::list_row_texts(*app, queued, *app::find_entry(*app, id)).status; };
  EXPECT_EQ(status(running), "Waiting");
  EXPECT_EQ(status(waiting), "Waiting");
  EXPECT_EQ(status(stopped_by_hand), "Stopped");

  const auto later = add_queued(*app, 0, store::DownloadStatus::stopped);
  // The limit still holds, so this start attaches no job and only puts the download among those
  // held back.
  app::start_download(*app, later, false);
  ASSERT_EQ(status(later), "Waiting");
  const std::vector<std::uint64_t> later_ids{later};
  app::pause_downloads(*app, later_ids);
  EXPECT_EQ(status(later), "Stopped");
  EXPECT_EQ(app->held_back, (std::vector<std::uint64_t>{running, waiting}));
  EXPECT_TRUE(app->user_stopped.contains(later)) << "the queue leaves it alone";
}

// A running queue must leave a download the quota holds back to the quota: picking it on every
// tick pushed a waiting line into its history and saved the list each second.
TEST(Quota, ARunningQueueLeavesHeldBackDownloadsAlone) {
  FixedWall wall;
  wall.set(2026, 12, 16, 12, 0, 0);
  auto app = make_app(wall);
  app->settings.limits_on = true;
  app->limit_reached = true;
  const auto id = add_queued(*app, 0);
  app::set_queue_running(*app, 0, true);
  // The first tick picks the download and the quota holds it back, which writes the one log line
  // counted below.
  app::queue_tick(*app);
  ASSERT_EQ(app->held_back, std::vector<std::uint64_t>{id});
  // Cleared after the first tick, so that a change made by one of the later ticks would show up as
  // dirty again.
  app->dirty = false;
  for (int second = 1; second <= 5; ++second) {
    wall.set(2026, 12, 16, 12, 0, second);
    app::queue_tick(*app);
  }
  const auto& item = app::find_entry(*app, id)->item;
  EXPECT_EQ(item.log.size(), 1U);
  EXPECT_FALSE(app->dirty);
  EXPECT_TRUE(app::queue_running(*app, 0)) << "the held-back download is not finished";

  app->settings.limits_on = false;
  app::apply_quota(*app);
  EXPECT_NE(item.status, store::DownloadStatus::queued);  // started again (here without a runtime: it fails)
}

// A download the quota holds back keeps its place among its queue's files at once: the queue used
// to pick the next on every tick, each held back in turn, and at the quota's end they all started
// together, three at once in a queue of one at a time.
TEST(Quota, HeldBackDownloadsKeepTheirPlacesInTheQueue) {
  FixedWall wall;
  wall.set(2026, 12, 16, 12, 0, 0);
  auto app = make_app(wall);
  app->queues[0].files_at_once = 1;
  app->settings.limits_on = true;
  app->limit_reached = true;
  const auto first = add_queued(*app, 0);
  (void)add_queued(*app, 0);
  (void)add_queued(*app, 0);
  // The start already tries the first download, which is held back and keeps the only place. The
  // four ticks below must leave the other two untouched.
  app::start_queue(*app, 0);
  for (int second = 1; second <= 4; ++second) {
    wall.set(2026, 12, 16, 12, 0, second);
    app::queue_tick(*app);
  }
  EXPECT_EQ(app->held_back, std::vector<std::uint64_t>{first});
  EXPECT_TRUE(app::queue_running(*app, 0));
}

// A download the quota holds back stops with its queue (by hand or at the queue's stop time) and
// with Stop All: the quota's end used to start it, the queue stopped, in the hours it was to rest.
TEST(Quota, HeldBackDownloadsStopWithTheirQueueAndWithStopAll) {
  // The value none is the control: nothing is stopped, and the download must start when the quota
  // is lifted. It shows that the other three stay stopped because of the stop and not for some
  // other reason.
  enum class Stop { none, by_hand, at_stop_time, stop_all };
  for (const Stop how : {Stop::none, Stop::by_hand, Stop::at_stop_time, Stop::stop_all}) {
    SCOPED_TRACE(static_cast<int>(how));
    FixedWall wall;
    wall.set(2026, 12, 16, 6, 59, 58);
    store::Queue night;
    night.name = "Night";
    night.schedule.stop_at = store::ClockTime{7, 0, 0};
    auto app = make_app(wall, {store::Queue{.name = "Main download queue"}, night});
    app->settings.limits_on = true;
    app->limit_reached = true;
    const auto id = add_queued(*app, 1);
    app::start_queue(*app, 1);
    ASSERT_EQ(app->held_back, std::vector<std::uint64_t>{id});
    switch (how) {
      case Stop::none: break;
      case Stop::by_hand: app::stop_queue(*app, 1); break;
      case Stop::at_stop_time:
        // Moves from 06:59:58 to 07:00:01, so the stop time of 07:00:00 is crossed in this one
        // tick.
        wall.set(2026, 12, 16, 7, 0, 1);
        app::queue_tick(*app);
        break;
      case Stop::stop_all: app::stop_all(*app); break;
    }
    const auto& item = app::find_entry(*app, id)->item;
    if (how != Stop::none) {
      if (how != Stop::stop_all) EXPECT_FALSE(app::queue_running(*app, 1));
      // The download must leave held_back at the stop itself, while the limit still holds, because
      // what remains there is started when the quota is lifted.
      EXPECT_TRUE(app->held_back.empty());
      EXPECT_EQ(item.status, store::DownloadStatus::stopped);
    }
    app->settings.limits_on = false;  // the quota lifted
    app::apply_quota(*app);
    // Work cut into slices needs more than one call to finish. The cap of ten steps makes work
    // that does not end show up as a failure rather than a hang.
    for (int step = 0; step < 10 && app::sliced_work_left(*app); ++step) app::step_sliced_commands(*app);
    if (how == Stop::none)
      EXPECT_EQ(item.status, store::DownloadStatus::error) << "started again (failing: no runtime)";
    else
      EXPECT_EQ(item.status, store::DownloadStatus::stopped) << "left stopped";
    // Only Stop All counts as the user stopping this download. Stopping the queue leaves no such
    // mark, so the queue is free to take the download up again when it next runs.
    EXPECT_EQ(app->user_stopped.contains(id), how == Stop::stop_all);
  }
}

TEST(GlobalLimit, EnginesTakeTheWholeLimitWhileTorrentsAreIdle) {
  FixedWall wall;
  auto app = make_app(wall);
  struct Case {
    bool on;
    std::uint64_t kb;
    std::uint64_t rate;
  };
  // The limit is given in units of 1024 bytes, so 1000 becomes 1,024,000. A limit of 0 that is
  // switched on works as 1, giving 1024, because a rate of 0 is what the limiter has when the
  // limit is off.
  for (const auto& c : {Case{true, 1000, 1'024'000}, Case{true, 0, 1024}, Case{false, 1000, 0}}) {
    app->settings.global_limit_on = c.on;
    app->settings.global_limit_kb = c.kb;
    app::apply_global_limit(*app);
    EXPECT_EQ(app->engine_limiter->rate(), c.rate) << c.kb;
  }
}

// "Only while I am active": the global limit is lifted while the user is idle (logind's idle
// hint), and stays when idleness is not known.
TEST(GlobalLimit, OnlyWhileActiveLiftsTheLimitWhileTheUserIsIdle) {
  FixedWall wall;
  struct Case {
    const char* name;
    bool only_active;
    // Empty stands for idleness that cannot be told, which is treated like an active user: the
    // limit stays.
    std::optional<bool> idle;
    std::uint64_t rate;
  };
  const Case cases[] = {
      {"always, user idle", false, true, 1'024'000},
      {"only while active, user active", true, false, 1'024'000},
      {"only while active, user idle", true, true, 0},
      {"only while active, not known", true, std::nullopt, 1'024'000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto app = make_app(wall);
    app->settings.global_limit_on = true;
    app->settings.global_limit_kb = 1000;
    app->settings.global_only_active = c.only_active;
    // Replaces the query to the system with the answer of this case, copied into the lambda.
    app->user_idle->read = [idle = c.idle] { return idle; };
    app::apply_global_limit(*app);
    EXPECT_EQ(app->engine_limiter->rate(), c.rate);
    EXPECT_EQ(app->torrent_share.on, c.rate != 0) << "the torrents' share follows";
  }
}

// The step writes the list file itself when there is no saver thread, so the file can be read as
// soon as the step returns.
TEST(Saving, WritesAtOnceWithoutASaverThread) {
  FixedWall wall;
  const auto list = *store::downloads_path();
  std::filesystem::remove(list);
  auto app = make_app(wall);
  app->saver.reset();
  add_queued(*app, 0);
  app->dirty = true;
  // Sets the last save two seconds back on the real steady clock, so that the step finds the next
  // save due without the test having to wait.
  app->last_save = std::chrono::steady_clock::now() - 2s;
  app::logic_step(*app);
  EXPECT_FALSE(app->dirty);
  EXPECT_EQ(store::load_downloads().items.size(), 1U);
}

}  // namespace

namespace {

// The sort is stable and works on a copy of the order; ties stay as they are in the list, in
// descending order too.
TEST(RowsInOrder, SortsByTheChosenColumnAndKeepsListOrderForTies) {
  FixedWall wall;
  auto app = make_app(wall);
  struct Row {
    const char* name;
    std::optional<std::uint64_t> size;
    std::uint64_t downloaded;
    store::DownloadStatus status;
    std::optional<std::string> added;
    const char* description;
  };
  // The rows are chosen to tell the rules apart: names and descriptions that differ only in case,
  // two equal sizes, one missing size and one missing date.
  const Row rows[] = {
      {"b.zip", 100, 50, store::DownloadStatus::stopped, "Mar 02 10:00:00 2025", "zeta"},
      {"A.zip", std::nullopt, 0, store::DownloadStatus::queued, "Jan 15 08:30:00 2025", "Alpha"},
      {"c.zip", 300, 300, store::DownloadStatus::complete, std::nullopt, "beta"},
      {"a.zip", 100, 10, store::DownloadStatus::error, "Feb 28 23:59:59 2026", "alpha"},
  };
  for (const auto& r : rows) {
    store::Item item;
    item.id = app->next_id++;
    item.file_name = r.name;
    item.size = r.size;
    item.downloaded = r.downloaded;
    item.status = r.status;
    item.added = r.added;
    item.description = r.description;
    app->items.push_back(app::ListEntry{.item = item});
  }
  // Ids are taken to start at 1, so 2 is A.zip. It is the only row in a queue, which is what puts
  // it first when column 1 is sorted descending.
  app->queues[0].items = {2};
  auto names = [&] {
    std::string out;
    for (const auto* row : app::rows_in_order(*app)) out += row->item.file_name + " ";
    return out;
  };
  // The pair is the column and whether it ascends. Names ignore case, so A.zip and a.zip tie and
  // keep list order both ways. A missing size or date sorts lowest. Dates go by time and not by
  // text: Jan 2025, Mar 2025, Feb 2026, where the text would put Feb first. Column 40 gives the
  // same order as the descriptions in column 7.
  const std::tuple<std::optional<std::pair<std::uint64_t, bool>>, const char*> cases[] = {
      {std::nullopt, "b.zip A.zip c.zip a.zip "},
      {std::pair{0, true}, "A.zip a.zip b.zip c.zip "},
      {std::pair{0, false}, "c.zip b.zip A.zip a.zip "},
      {std::pair{1, false}, "A.zip b.zip c.zip a.zip "},
      {std::pair{2, true}, "A.zip b.zip a.zip c.zip "},
      {std::pair{3, true}, "A.zip a.zip b.zip c.zip "},
      {std::pair{4, true}, "c.zip b.zip a.zip A.zip "},
      {std::pair{7, true}, "A.zip a.zip c.zip b.zip "},
      {std::pair{8, true}, "c.zip A.zip b.zip a.zip "},
      {std::pair{8, false}, "a.zip b.zip A.zip c.zip "},
      {std::pair{40, true}, "A.zip a.zip c.zip b.zip "},
  };
  for (const auto& [sort, order] : cases) {
    // A fresh layout for each case, so that no setting of the case before carries over.
    app->columns = store::Layout{};
    app->columns->sort = sort;
    EXPECT_EQ(names(), order) << (sort ? sort->first : 99);
  }
}

}  // namespace
