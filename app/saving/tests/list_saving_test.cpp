// A save of a long list is copied a slice per logic step: the next slice is asked for with the
// App's step_soon (in the window a tick, which draws no frame), and with wake only without one.

#include "app/saving/list_saving.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/app.h"
#include "store/store_file.h"
#include "testing/scoped_env.h"
#include "testing/temp_folder.h"

namespace {

using namespace std::chrono_literals;

TEST(ListSaving, ALongListIsCopiedStepByStepWithoutAFrameForEachSlice) {
  const fixture::TempFolder folder{"zd-list-saving"};
  const fixture::ScopedEnv data("VORQ_DATA_DIR", folder.path().string());
  for (const bool window_ticks : {true, false}) {
    SCOPED_TRACE(window_ticks ? "with step_soon" : "with wake alone");
    auto app = app::create_app(app::AppStart{});
    app->headless = true;
    for (int i = 0; i < 50'000; ++i) {
      store::Item item;
      item.id = app->next_id++;
      item.url = *url::Url::parse("http://127.0.0.1:9/f" + std::to_string(item.id) + ".bin");
      item.file_name = "f" + std::to_string(item.id) + ".bin";
      item.status = store::DownloadStatus::complete;
      app->items.push_back(app::ListEntry{.item = std::move(item)});
    }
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

}  // namespace
