// The list's facts the main window keeps between its ticks and frames: after every change the
// App marks (a download added, renamed, finished, removed, a save taken in the same step), after a
// new selection and while downloads run, they are those of a fresh pass over the list; with
// nothing marked they are the ones kept, gathered by no pass.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "app/app.h"
#include "app/list/list_facts.h"
#include "windows/main/kept_facts.h"

namespace {

using namespace std::chrono_literals;

app::ListEntry entry(std::uint64_t id) {
  app::ListEntry e;
  e.item.id = id;
  e.item.file_name = "file-" + std::to_string(id) + ".bin";
  e.item.size = 1000 * id;
  e.item.status = store::DownloadStatus::complete;
  e.item.downloaded = 1000 * id;
  return e;
}

void expect_same(const app::ListFacts& kept, const app::ListFacts& fresh) {
  EXPECT_EQ(kept.count, fresh.count);
  EXPECT_EQ(kept.finished, fresh.finished);
  EXPECT_EQ(kept.selected, fresh.selected);
  EXPECT_EQ(kept.selected_resumable, fresh.selected_resumable);
  EXPECT_EQ(kept.selected_running, fresh.selected_running);
  EXPECT_EQ(kept.selected_idle, fresh.selected_idle);
  EXPECT_EQ(kept.speeds, fresh.speeds);
  EXPECT_EQ(kept.sized_total, fresh.sized_total);
  EXPECT_EQ(kept.sized_done, fresh.sized_done);
  EXPECT_EQ(kept.rows_print, fresh.rows_print);
  EXPECT_EQ(kept.order.order, fresh.order.order);
  EXPECT_EQ(kept.order.live, fresh.order.live);
}

TEST(KeptFacts, FollowEveryMarkedChangeTheSelectionAndRunningDownloads) {
  app::App a;
  a.items.reserve(64);  // the entries stay in place: only the marks tell of a change
  for (std::uint64_t id = 1; id <= 5; ++id) a.items.push_back(entry(id));
  a.next_id = 6;
  mainwin::KeptFacts kept;
  expect_same(kept.facts(a), app::list_facts(a));

  // A step's save takes the mark: the save notes its time.
  const auto saved = [](app::App& x) {
    x.dirty = false;
    x.last_save += 1s;
  };
  struct Case {
    const char* name;
    std::function<void(app::App&)> change;
  };
  const Case cases[] = {
      {"added", [](app::App& x) { x.items.push_back(entry(x.next_id++)); x.dirty = true; }},
      {"renamed, as long", [](app::App& x) { x.items[0].item.file_name = "file-9.bin"; x.dirty = true; }},
      {"renamed and saved in the same step", [&](app::App& x) { x.items[1].item.file_name = "other.bin"; x.dirty = true; saved(x); }},
      {"stopped", [](app::App& x) { x.items[2].item.status = store::DownloadStatus::stopped; x.dirty = true; }},
      {"described", [](app::App& x) { x.items[3].item.description = "mirror"; x.dirty = true; }},
      {"removed", [](app::App& x) { x.items.erase(x.items.begin() + 1); x.dirty = true; }},
      {"selected", [](app::App& x) { x.selection = app::Selection{x.items[0].item.id, x.items[2].item.id}; }},
      {"selection cleared", [](app::App& x) { x.selection.clear(); }},
      {"started",
       [](app::App& x) {
         x.items[0].job = app::JobSlot{.speed = 2048.0};
         x.items[0].item.status = store::DownloadStatus::downloading;
         x.jobs_may_run = true;
       }},
      {"running, its bytes", [](app::App& x) { x.items[0].item.downloaded = 10; x.items[0].job->speed = 10.0; }},
      {"ended, the step's scan counted none",
       [](app::App& x) {
         x.items[0].job.reset();
         x.items[0].item.status = store::DownloadStatus::complete;
         x.jobs_may_run = false;
         x.running_jobs = 0;
         x.dirty = true;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change(a);
    expect_same(kept.facts(a), app::list_facts(a));
    // The next step's save, as in the window, takes the mark.
    if (a.dirty) saved(a);
    expect_same(kept.facts(a), app::list_facts(a));
  }

  // Nothing marked, nothing running: the facts are the kept ones, gathered by no pass (a change
  // without a mark is not seen), and the next mark brings the change.
  const std::uint64_t rows = kept.facts(a).rows_print;
  a.items[0].item.file_name = "unmarked.bin";
  EXPECT_EQ(kept.facts(a).rows_print, rows);
  a.dirty = true;
  EXPECT_NE(kept.facts(a).rows_print, rows);
  expect_same(kept.facts(a), app::list_facts(a));
}

}  // namespace

// A long list's pass goes a slice at a time: until it ends, the facts are those of the last pass
// finished; rows added or removed meanwhile begin it again, a selection made meanwhile brings
// another pass after it, and each finished pass gives what one pass at that moment gives.
TEST(KeptFacts, ALongListsPassGoesASliceAtATime) {
  constexpr std::size_t kRows = 3500, kSlice = 1000;
  const auto fresh_list = [] {
    auto a = std::make_unique<app::App>();
    a->items.reserve(2 * kRows);
    for (std::uint64_t id = 1; id <= kRows; ++id) a->items.push_back(entry(id));
    a->next_id = kRows + 1;
    return a;
  };
  // Slices until the pass ends: how many it took.
  const auto finish = [](mainwin::KeptFacts& kept, const app::App& a) {
    int slices = 0;
    while (kept.passing()) {
      ++slices;
      if (kept.go_on(a)) break;
    }
    return slices;
  };
  struct Case {
    const char* name;
    std::function<void(app::App&)> during;  // after the pass's first slice
    int slices;                              // the slices after the first one until the facts are fresh
  };
  const Case cases[] = {
      {"nothing more", [](app::App&) {}, 3},
      {"a download finished", [](app::App& x) { x.items[kRows - 1].item.status = store::DownloadStatus::stopped; }, 3},
      {"a download added: the pass begins again",
       [](app::App& x) { x.items.push_back(entry(x.next_id++)); }, 4},
      {"downloads removed: the pass begins again",
       [](app::App& x) { x.items.erase(x.items.begin(), x.items.begin() + 600); }, 3},
      {"a selection made: another pass follows",
       [](app::App& x) { x.selection = app::Selection{x.items[0].item.id, x.items[kRows - 1].item.id}; }, 3 + 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = fresh_list();
    mainwin::KeptFacts kept(kSlice, std::chrono::microseconds(0), [] { return std::chrono::steady_clock::time_point{}; });
    // The first facts are gathered whole.
    expect_same(kept.facts(*a), app::list_facts(*a));
    EXPECT_FALSE(kept.passing());
    const app::ListFacts before = app::list_facts(*a);
    // A change the step marked and saved: the next frame begins a pass of four slices, and the
    // facts until it ends are the ones kept.
    a->items[0].item.status = store::DownloadStatus::stopped;
    a->last_save += 1s;
    expect_same(kept.facts(*a), before);
    EXPECT_TRUE(kept.passing());
    c.during(*a);
    int slices = finish(kept, *a);
    // A pass that saw the selection change under it is followed by another, begun by the next
    // frame or tick (the first of its slices).
    expect_same(kept.facts(*a), kept.kept());
    slices += finish(kept, *a);
    EXPECT_EQ(slices, c.slices);
    expect_same(kept.facts(*a), app::list_facts(*a));
    EXPECT_FALSE(kept.passing());
  }
}

// While downloads run, a long list's next pass begins a while after the last one began, not in the
// frame that shows the last one's facts; a marked change, a save or a selection begins it at once.
TEST(KeptFacts, ALongListsPassesWhileDownloadsRunComeAtTheirCadence) {
  constexpr std::size_t kRows = 3500;
  app::App a;
  for (std::uint64_t id = 1; id <= kRows; ++id) a.items.push_back(entry(id));
  a.next_id = kRows + 1;
  a.items[7].job = app::JobSlot{.speed = 100.0};
  a.jobs_may_run = true;
  auto now = std::chrono::steady_clock::time_point{} + 1h;
  mainwin::KeptFacts kept(1000, std::chrono::microseconds(0), [&now] { return now; });
  (void)kept.facts(a);
  EXPECT_FALSE(kept.passing());  // the first facts, whole
  const auto pass = [&] {
    (void)kept.facts(a);
    EXPECT_TRUE(kept.passing());
    while (kept.passing() && !kept.go_on(a)) {
    }
  };
  now += mainwin::KeptFacts::kLongPassEvery;
  pass();
  a.items[7].job->speed = 200.0;
  now += 50ms;
  (void)kept.facts(a);
  EXPECT_FALSE(kept.passing());
  EXPECT_EQ(kept.kept().speeds, std::vector<double>{100.0});
  now += mainwin::KeptFacts::kLongPassEvery;
  pass();
  EXPECT_EQ(kept.kept().speeds, std::vector<double>{200.0});
  // A selection begins the next pass at once.
  now += 1ms;
  a.selection = app::Selection{1};
  pass();
  EXPECT_EQ(kept.kept().selected, 1u);
}
