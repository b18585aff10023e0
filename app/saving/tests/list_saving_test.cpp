// A save of a long list is copied a slice per logic step: the next slice is asked for with the
// App's step_soon (in the window a tick, which draws no frame), and with wake only without one.

#include "app/saving/list_saving.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "app/app.h"
#include "ipc/inbox.h"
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
