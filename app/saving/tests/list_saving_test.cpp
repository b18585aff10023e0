// A save of a long list is copied a slice per logic step: the next slice is asked for with the
// App's step_soon (in the window a tick, which draws no frame), and with wake only without one.

#include "app/saving/list_saving.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/slots/window_slots.h"
#include "ipc/inbox.h"
#include "store/list_json.h"
#include "store/saver.h"
#include "store/store_file.h"
#include "testing/scoped_env.h"
#include "testing/temp_folder.h"

namespace {

// `count` finished downloads at the end of the list.
void add_finished(app::App& app, int count) {
  for (int i = 0; i < count; ++i) {
    store::Item item;
    item.id = app.next_id++;
    item.url = *url::Url::parse("http://127.0.0.1:9/f" + std::to_string(item.id) + ".bin");
    item.file_name = "f" + std::to_string(item.id) + ".bin";
    item.status = store::DownloadStatus::complete;
    app.items.push_back(app::ListEntry{.item = std::move(item)});
  }
}

using namespace std::chrono_literals;

TEST(ListSaving, ALongListIsCopiedStepByStepWithoutAFrameForEachSlice) {
  const fixture::TempFolder folder{"zd-list-saving"};
  const fixture::ScopedEnv data("VORQ_DATA_DIR", folder.path().string());
  for (const bool window_ticks : {true, false}) {
    SCOPED_TRACE(window_ticks ? "with step_soon" : "with wake alone");
    auto app = app::create_app(app::AppStart{});
    app->headless = true;
    add_finished(*app, 50'000);
    int woken = 0, stepped = 0;
    app->wake = [&woken] { ++woken; };
    if (window_ticks) app->step_soon = [&stepped] { ++stepped; };
    app->dirty = true;
    app->last_save = std::chrono::steady_clock::now() - 2s;
    // Each step copies one slice and asks for the next until the copy is handed to the saver.
    int steps = 0;
    const auto asked = [&] { return window_ticks ? stepped : woken; };
    do {
      const int before = asked();
      app::save_if_due(*app);
      ++steps;
      if (asked() == before) break;
    } while (steps < 100'000);
    EXPECT_GT(steps, 1) << "one slice took the whole list: the test proves nothing";
    EXPECT_EQ(window_ticks ? woken : stepped, 0);
    EXPECT_EQ(asked(), steps - 1);
  }
}

// An answer held for a save shows its caller at each slice copied that the save goes on, so the
// caller waits however long a long list's copy takes, not a fixed time.
TEST(ListSaving, AHeldAnswersCallerSeesTheSaveGoOnAtEachSlice) {
  // In memory where there is a tmpfs: on a disk that other programs keep busy, the saver's writes
  // of the copied rows can stall for seconds, and what is shown here is the copy's signs.
  const fixture::ScopedEnv in_memory("TMPDIR", std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp");
  const fixture::TempFolder folder{"zd-list-saving"};
  const fixture::ScopedEnv data("VORQ_DATA_DIR", folder.path().string());
  auto app = app::create_app(app::AppStart{});
  app->headless = true;
  app->wake = [] {};
  add_finished(*app, 50'000);
  // The file is written without its flush: on a busy disk the flush alone outlasts any wait for a
  // sign, and what is shown here is the copy's signs, slice by slice.
  app->saver = store::start_saver([](const std::filesystem::path& path, const std::string& text) -> store::SaveResult {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    return {};
  });
  // The service's own wait for a sign.
  constexpr auto kIdle = 2000ms;
  auto [sender, receiver] = ipc::answer_slot();
  ASSERT_TRUE(sender.take());
  app::answer_after_save(*app, std::move(sender), "saved", [](const std::string& error) { return "failed: " + error; });
  std::atomic<bool> heard{false};
  std::optional<std::string> answer;
  std::thread caller([&] {
    answer = receiver.wait_while_working(kIdle, [] {});
    heard = true;
  });
  // Each step copies a slice; the steps come slower than the caller's wait for a sign.
  int steps = 0;
  const auto until = std::chrono::steady_clock::now() + 20s;
  while (!heard && std::chrono::steady_clock::now() < until) {
    app::save_if_due(*app);
    ++steps;
    std::this_thread::sleep_for(steps < 40 ? 60ms : 2ms);
  }
  caller.join();
  EXPECT_EQ(answer, "saved");
  EXPECT_GE(steps, 40) << "the copy took no longer than the wait: the test proves nothing";
}

}  // namespace

namespace {

// The folder's list file and its backups: `main` in downloads.json, `bak` in downloads.json.bak
// ("list": a list of one download).
void write_lists(const std::filesystem::path& folder, std::string_view main, std::string_view bak) {
  store::Item item;
  item.id = 1;
  item.url = *url::Url::parse("http://127.0.0.1:9/kept.bin");
  item.file_name = "kept.bin";
  item.dest = folder / "kept.bin";
  item.status = store::DownloadStatus::complete;
  store::ListFile list;
  list.next_id = 2;
  list.settings = settings::default_settings();
  list.items = {item};
  const std::string text = store::write_list_file(list);
  std::ofstream(folder / "downloads.json", std::ios::binary) << (main == "list" ? std::string_view(text) : main);
  if (!bak.empty()) std::ofstream(folder / "downloads.json.bak", std::ios::binary) << (bak == "list" ? std::string_view(text) : bak);
}

}  // namespace

// A start on a damaged list file tells the user at once where the damaged file is kept and which
// backup the list came from, or that none could be read; a list that reads tells nothing.
TEST(ListSaving, AStartOnADamagedListTellsWhereItIsKeptAndWhatWasRead) {
  struct Case {
    const char* name;
    std::string_view main, bak;
    std::vector<std::string> told;  // parts of the notice; empty: no notice
  };
  const Case cases[] = {
      {"the list reads", "list", "", {}},
      {"cut short, a good backup", R"({"next_id": 2, "items": [)", "list",
       {"downloads.json.corrupt-", "downloads.json.bak", "what changed after that backup"}},
      {"empty, no backup that reads", "", "{}", {"downloads.json.corrupt-", "No backup of it could be read"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fixture::TempFolder folder{"zd-list-told"};
    const fixture::ScopedEnv data("VORQ_DATA_DIR", folder.path().string());
    write_lists(folder.path(), c.main, c.bak);
    store::LoadedList loaded = store::load_downloads_from(folder.path() / "downloads.json");
    EXPECT_EQ(loaded.items.size(), c.main == "list" || c.bak == "list" ? 1u : 0u);
    auto app = app::create_app(app::AppStart{.entries = app::list_entries(std::move(loaded.items)),
                                             .settings = std::move(loaded.settings),
                                             .list_recovery = std::move(loaded.recovery)});
    const auto& notices = app->slots->queued_notices;
    if (c.told.empty()) {
      EXPECT_TRUE(notices.empty());
      continue;
    }
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].title, "Download list");
    for (const std::string& part : c.told) EXPECT_NE(notices[0].text.find(part), std::string::npos) << notices[0].text;
  }
}

// A change within a second of the last save is held back by the cadence; the step asks to run
// again the moment it is due (an idle window would otherwise step only seconds later), and that
// step saves it.
TEST(ListSaving, AChangeHeldBackByTheCadenceIsSavedTheMomentItIsDue) {
  const fixture::TempFolder folder{"zd-list-cadence"};
  const fixture::ScopedEnv data("VORQ_DATA_DIR", folder.path().string());
  auto clock = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
  app::AppStart start;
  start.clocks.steady = [clock] { return *clock; };
  auto app = app::create_app(std::move(start));
  for (const auto since : {0ms, 400ms, 999ms}) {
    SCOPED_TRACE(since.count());
    app->last_save = *clock - since;
    app->dirty = true;
    app->repaint_at.reset();
    app::save_if_due(*app);
    EXPECT_TRUE(app->dirty) << "saved before it was due";
    ASSERT_TRUE(app->repaint_at.has_value());
    EXPECT_GT(*app->repaint_at, app->last_save + 1s);
    EXPECT_LE(*app->repaint_at, app->last_save + 1s + 2ms);
    *clock = *app->repaint_at;
    app::save_if_due(*app);
    EXPECT_FALSE(app->dirty) << "not saved when due";
  }
  store::wait_saver_idle(*app->saver);
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "downloads.json"));
}
