// The Scheduler window's copies: the changes collected and applied once, new queue names, deletion,
// the files' moves, and downloads put into or taken out of a queue elsewhere while it is open.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/scheduler/scheduler_state.h"

namespace {

using app::SchedulerState;
constexpr store::Day kToday{2026, 12, 19};

struct Fixture {
  app::App app;
  Fixture() {
    app.queues = {store::Queue{.name = "Main download queue", .items = {1, 2, 3}},
                  store::Queue{.name = "Synchronization queue", .sync = true}};
    app.queue_running.assign(2, false);
    for (std::uint64_t id : {1, 2, 3}) app.items.push_back(app::ListEntry{.item = store::Item{.id = id}});
  }
};

TEST(SchedulerState, ApplyOnlyWhenChangedAndLimitTextsRead) {
  Fixture f;
  SchedulerState s = app::open_state(f.app, kToday);
  app::apply_changes(s);
  EXPECT_TRUE(s.requests.empty()) << "nothing changed";
  struct Case {
    const char* mb;
    const char* hours;
    std::uint32_t want_mb, want_hours;
  };
  for (const Case c : {Case{"", "", 200, 5}, Case{"0", "0", 1, 1}, Case{"12a", "+", 200, 5}, Case{"900", "24", 900, 24}}) {
    s.limits_mb_text = c.mb;
    s.limits_hours_text = c.hours;
    const app::SchedulerChanges got = app::collect_changes(s);
    EXPECT_EQ(got.limits_mb, c.want_mb) << c.mb;
    EXPECT_EQ(got.limits_hours, c.want_hours) << c.hours;
  }
  s.forms[0].start_at_on = true;
  s.forms[0].start_time = {21, 30, 0};
  s.forms[0].files_text = "120";
  app::apply_changes(s);
  app::apply_changes(s);
  ASSERT_EQ(s.requests.size(), 1u) << "the second Apply had nothing new";
  app::carry_out(f.app, std::move(s.requests));
  EXPECT_EQ(f.app.queues[0].schedule.start_at, (store::ClockTime{21, 30, 0}));
  EXPECT_EQ(f.app.queues[0].files_at_once, 99u);
  EXPECT_EQ(f.app.settings.limits_mb, 900u);
}

// Applying the window's queues keeps the list on the queue it showed, found by its name, and shows
// everything once that name is gone.
TEST(SchedulerState, TheShownQueueIsFollowedByItsName) {
  const auto queue = [](const char* name) { return store::Queue{.name = name}; };
  const std::vector<store::Queue> before{queue("Main"), queue("Sync"), queue("Evening"), queue("Night")};
  struct Case {
    const char* what;
    std::vector<store::Queue> after;
    std::optional<std::size_t> shown;  // none: everything
  };
  const Case cases[] = {
      {"one before it deleted", {queue("Main"), queue("Sync"), queue("Night")}, 2},
      {"the shown one deleted", {queue("Main"), queue("Sync"), queue("Evening")}, std::nullopt},
      {"one after it added", {queue("Main"), queue("Sync"), queue("Evening"), queue("Night"), queue("Late")}, 3},
      {"the shown one renamed", {queue("Main"), queue("Sync"), queue("Evening"), queue("Nights")}, std::nullopt},
      {"reordered", {queue("Main"), queue("Sync"), queue("Night"), queue("Evening")}, 2},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.app.queues = before;
    f.app.queue_running.assign(before.size(), false);
    f.app.view = settings::View{.kind = settings::View::Kind::queue, .queue = 3};
    std::vector<app::SchedulerAction> requests;
    requests.emplace_back(app::ApplyChanges{.changes = {.queues = c.after}});
    app::carry_out(f.app, std::move(requests));
    if (c.shown) {
      EXPECT_EQ(f.app.view.kind, settings::View::Kind::queue) << c.what;
      EXPECT_EQ(f.app.view.queue, *c.shown) << c.what;
    } else {
      EXPECT_EQ(f.app.view.kind, settings::View::Kind::all) << c.what;
    }
  }
}

TEST(SchedulerState, NewQueueNamesAndDeletion) {
  Fixture f;
  SchedulerState s = app::open_state(f.app, kToday);
  app::open_name_prompt(s);
  EXPECT_EQ(s.name_prompt, "Queue # 3");
  app::confirm_queue_name(s, "  main DOWNLOAD queue ", kToday);
  EXPECT_EQ(s.name_prompt, "main DOWNLOAD queue") << "refused, the prompt stays with the trimmed text";
  app::confirm_queue_name(s, "   ", kToday);
  EXPECT_EQ(s.name_prompt, "");
  app::confirm_queue_name(s, " Evening ", kToday);
  EXPECT_FALSE(s.name_prompt);
  ASSERT_EQ(s.queues.size(), 3u);
  EXPECT_EQ(s.queues[2].name, "Evening");
  EXPECT_EQ(s.queues[2].files_at_once, 4u);
  EXPECT_EQ(s.selected_row, 2u);
  s.delete_confirm = app::QueueDeletion{1, "?"};
  app::confirm_delete(s);
  EXPECT_EQ(s.queues.size(), 3u) << "a default queue is never deleted";
  s.delete_confirm = app::QueueDeletion{2, "?"};
  app::confirm_delete(s);
  EXPECT_EQ(s.queues.size(), 2u);
  EXPECT_EQ(s.forms.size(), 2u);
  EXPECT_EQ(s.selected_row, 1u);
  // Three queues left after a deletion, the last "Queue # 4": the proposal is a name not taken.
  app::confirm_queue_name(s, "Queue # 3", kToday);
  app::confirm_queue_name(s, "Queue # 4", kToday);
  s.delete_confirm = app::QueueDeletion{2, "?"};
  app::confirm_delete(s);
  ASSERT_EQ(s.queues.size(), 3u);
  app::open_name_prompt(s);
  EXPECT_EQ(s.name_prompt, "Queue # 5");
}

// The list's Add to queue > Create new queue: the queue named in the prompt takes the downloads
// chosen, which leave the queue they were in; the window's own New queue takes none. A download
// deleted after the window last looked is no member of what it applies.
TEST(SchedulerState, ANewQueueTakesTheDownloadsChosenForIt) {
  Fixture f;
  SchedulerState s = app::open_state(f.app, kToday);
  app::open_name_prompt(s, {3, 2});
  app::confirm_queue_name(s, "Main download queue", kToday);
  ASSERT_TRUE(s.name_prompt) << "a name taken keeps the prompt, and the downloads chosen";
  app::confirm_queue_name(s, "Evening", kToday);
  ASSERT_EQ(s.queues.size(), 3u);
  EXPECT_EQ(s.queues[2].items, (std::vector<std::uint64_t>{3, 2}));
  EXPECT_EQ(s.queues[0].items, std::vector<std::uint64_t>{1});
  app::open_name_prompt(s, {1});
  app::open_name_prompt(s);  // the window's own New queue, pressed after
  app::confirm_queue_name(s, "Night", kToday);
  EXPECT_TRUE(s.queues[3].items.empty());
  EXPECT_EQ(s.queues[0].items, std::vector<std::uint64_t>{1});

  std::erase_if(f.app.items, [](const app::ListEntry& e) { return e.item.id == 3; });  // deleted meanwhile
  app::apply_changes(s);
  app::carry_out(f.app, std::move(s.requests));
  ASSERT_EQ(f.app.queues.size(), 4u);
  EXPECT_EQ(f.app.queues[2].name, "Evening");
  EXPECT_EQ(f.app.queues[2].items, std::vector<std::uint64_t>{2});
  EXPECT_EQ(f.app.queues[0].items, std::vector<std::uint64_t>{1});
}

TEST(SchedulerState, FilesMoveAndLeaveOverIdsWithoutADownload) {
  Fixture f;
  f.app.queues[0].items = {1, 9, 2, 3};  // 9 is in no list any more
  SchedulerState s = app::open_state(f.app, kToday);
  app::move_queue_file(s, f.app, 1, -1);  // row 1 is download 2
  EXPECT_EQ(s.queues[0].items, (std::vector<std::uint64_t>{2, 9, 1, 3}));
  EXPECT_EQ(s.file_selection, 0u);
  app::move_queue_file(s, f.app, 0, -1);
  EXPECT_EQ(s.queues[0].items, (std::vector<std::uint64_t>{2, 9, 1, 3})) << "nothing above the first";
  app::move_queue_file(s, f.app, 7, 1);
  app::remove_queue_file(s, f.app, 2);
  EXPECT_EQ(s.queues[0].items, (std::vector<std::uint64_t>{2, 9, 1}));
  EXPECT_FALSE(s.file_selection);
}

TEST(SchedulerState, OutsideChangesMergeIntoTheCopies) {
  EXPECT_EQ(app::merge_ids({1, 2, 3}, {3, 1, 7}, {1, 3, 4}), (std::vector<std::uint64_t>{3, 1, 7, 4}));
  EXPECT_EQ(app::merge_ids({1, 2, 3}, {1, 3}, {1, 2, 3}), (std::vector<std::uint64_t>{1, 3}));
  Fixture f;
  SchedulerState s = app::open_state(f.app, kToday);
  f.app.queues[0].items = {1, 3, 5};
  app::merge_outside_changes(s, f.app);
  EXPECT_EQ(s.queues[0].items, (std::vector<std::uint64_t>{1, 3, 5}));
  app::apply_changes(s);
  EXPECT_TRUE(s.requests.empty()) << "outside changes are no edits";
}

// A queue deleted in the main window while the window is open leaves the window: applying an
// edit of another queue brought it back.
TEST(SchedulerState, AQueueDeletedOutsideLeavesTheWindow) {
  const auto queue = [](const char* name) { return store::Queue{.name = name}; };
  struct Case {
    const char* what;
    std::size_t selected;
    std::optional<std::size_t> confirming;
    std::size_t want_selected;
    std::optional<std::size_t> want_confirming;
  };
  const Case cases[] = {
      {"another queue selected, before it", 1, std::nullopt, 1, std::nullopt},
      {"the deleted one selected and asked about", 3, 3, 2, std::nullopt},
      {"a later one selected and asked about", 4, 4, 3, 3},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.app.queues.push_back(queue("Evening"));
    f.app.queues.push_back(queue("Night"));
    f.app.queues.push_back(queue("Late"));
    f.app.queue_running.assign(f.app.queues.size(), false);
    SchedulerState s = app::open_state(f.app, kToday);
    app::confirm_queue_name(s, "Made here", kToday);  // not yet applied: no App queue of that name
    s.selected_row = c.selected;
    if (c.confirming) s.delete_confirm = app::QueueDeletion{*c.confirming, "?"};
    f.app.queues.erase(f.app.queues.begin() + 3);  // "Night", deleted in the main window
    app::merge_outside_changes(s, f.app);
    std::vector<std::string> names;
    for (const auto& q : s.queues) names.push_back(q.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Main download queue", "Synchronization queue", "Evening", "Late",
                                               "Made here"}))
        << c.what;
    EXPECT_EQ(s.forms.size(), s.queues.size()) << c.what;
    EXPECT_EQ(s.selected_row, c.want_selected) << c.what;
    EXPECT_EQ(s.delete_confirm ? std::optional(s.delete_confirm->index) : std::nullopt, c.want_confirming) << c.what;
    s.forms[0].files_text = "2";
    app::apply_changes(s);
    app::carry_out(f.app, std::move(s.requests));
    names.clear();
    for (const auto& q : f.app.queues) names.push_back(q.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Main download queue", "Synchronization queue", "Evening", "Late",
                                               "Made here"}))
        << c.what;
  }
}

}  // namespace
