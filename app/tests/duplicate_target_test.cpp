// A download added again after it failed (a duplicate added under a numbered name, or any other
// download that comes to the same name) gets a file of its own: the failed row left nothing on
// disk, but it still holds its target and will write it when it is tried again. Against nginx.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/adding/add_road.h"
#include "app/app.h"
#include "app/disk/destination.h"
#include "app/intake/intake_links.h"
#include "app/jobs/jobs.h"
#include "app/list/held_targets.h"
#include "app/requests/requests.h"
#include "ipc/inbox.h"
#include "app/slots/window_slots.h"
#include "app/tests/step_until.h"
#include "app/tests/test_env.h"
#include "core/runtime.h"
#include "testing/child_process.h"
#include "testing/nginx.h"
#include "testing/pattern.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using store::DownloadStatus;

constexpr std::uint64_t kSize = 40'000;

struct Roads {
  std::unique_ptr<app::App> app;
  fs::path folder;

  Roads(rt::Runtime& runtime, const std::string& name) : folder(zdtest::root() / ("duplicate-target-" + name)) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    app::AppStart start;
    start.runtime = &runtime;
    app = app::create_app(std::move(start));
    app->default_folder = folder;
    app->settings.category_dirs.clear();
    app->settings.show_start_dialog = false;
    app->queues = {store::Queue{.name = "Main download queue"}, store::Queue{.name = "Synchronization queue", .sync = true}};
    app->queue_running.assign(2, false);
  }
  [[nodiscard]] app::ListEntry& row(std::size_t i) const { return app->items.at(i); }
  bool run_to_end(std::size_t i) {
    return zdtest::step_until(*app, [&] { return !row(i).job; }, 30s);
  }
  void hand(const std::string& address) {
    ipc::LaunchRequest r;
    r.url = address;
    (void)app::intake_links(*app, r);
  }
};

// The roads that add the same address once more while its row has failed: a service without a
// window, the setting "add the duplicate with a numbered name", the duplicate question answered
// so, and the file-information window that opens for it.
TEST(DuplicateTarget, ADuplicateOfAFailedDownloadGetsAFileOfItsOwn) {
  fixture::NginxServer nginx;
  rt::Runtime runtime(rt::Runtime::Options{.workers = 2});
  struct Case {
    const char* name;
    std::function<void(Roads&)> set_up;
    std::function<void(Roads&)> answer;  // after the second hand-off
  };
  const auto nothing = [](Roads&) {};
  const Case cases[] = {
      {"without a window", [](Roads& r) { r.app->headless = true; }, nothing},
      {"the setting adds it numbered", [](Roads& r) { r.app->settings.duplicate_action = 1; }, nothing},
      {"the question answered: a numbered name",
       nothing,
       [](Roads& r) {
         ASSERT_TRUE(r.app->slots->duplicate_prompt);
         const app::DuplicatePrompt prompt = *r.app->slots->duplicate_prompt;
         r.app->slots->duplicate_prompt.reset();
         app::answer_duplicate(*r.app, prompt, 1);
       }},
      {"through the file-information window",
       nothing,
       [](Roads& r) {
         ASSERT_TRUE(r.app->slots->duplicate_prompt);
         const app::DuplicatePrompt prompt = *r.app->slots->duplicate_prompt;
         r.app->slots->duplicate_prompt.reset();
         r.app->settings.show_start_dialog = true;
         app::answer_duplicate(*r.app, prompt, 1);
         ASSERT_TRUE(r.app->slots->file_info);
         app::FileInfoWindow window = std::move(*r.app->slots->file_info);
         r.app->slots->file_info.reset();
         EXPECT_EQ(window.save_as, r.row(0).item.dest.parent_path() / "again (1).bin");
         window.form = std::make_shared<app::FileInfoForm>();
         window.form->save_as_text = window.save_as.string();
         app::finish_file_info(*r.app, std::move(window), app::FileInfoChoice::start);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(nginx.root() / "again.bin");
    Roads r(runtime, std::to_string(&c - cases));
    c.set_up(r);
    // The first try fails: the server has no such file yet.
    r.hand(nginx.url("/again.bin"));
    ASSERT_EQ(r.app->items.size(), 1u);
    ASSERT_TRUE(r.run_to_end(0));
    ASSERT_EQ(r.row(0).item.status, DownloadStatus::error);
    const fs::path first = r.row(0).item.dest;
    EXPECT_EQ(first.filename(), "again.bin");
    EXPECT_FALSE(fs::exists(first));

    fixture::write_pattern_file(nginx.root() / "again.bin", kSize);
    r.hand(nginx.url("/again.bin"));
    c.answer(r);
    ASSERT_EQ(r.app->items.size(), 2u);
    ASSERT_TRUE(r.run_to_end(1));
    EXPECT_EQ(r.row(1).item.status, DownloadStatus::complete) << r.row(1).item.error.value_or("");
    EXPECT_EQ(r.row(1).item.dest, first.parent_path() / "again (1).bin");
    EXPECT_FALSE(fs::exists(first)) << "the failed download's file was written by the duplicate";

    // The failed one tried again writes its own file; the duplicate's stays as it was.
    app::start_download(*r.app, r.row(0).item.id, false);
    ASSERT_TRUE(r.run_to_end(0));
    EXPECT_EQ(r.row(0).item.status, DownloadStatus::complete) << r.row(0).item.error.value_or("");
    EXPECT_EQ(r.row(0).item.dest, first);
    EXPECT_TRUE(fixture::file_matches_pattern(first, kSize));
    EXPECT_TRUE(fixture::file_matches_pattern(r.row(1).item.dest, kSize));
  }
}

// Rows that came to one target before (a list written by an earlier version, a name the server
// gives): a download that starts fresh, or takes the name the server's answer gives, passes over
// the targets the other unfinished rows hold.
TEST(DuplicateTarget, AFreshStartPassesOverTheTargetsOtherRowsHold) {
  fixture::NginxServer nginx({.server_extra = "location /named/ { add_header Content-Disposition "
                                              "'attachment; filename=\"report.pdf\"'; }"});
  fs::create_directories(nginx.root() / "named");
  fixture::write_pattern_file(nginx.root() / "named" / "get", kSize);
  fixture::write_pattern_file(nginx.root() / "report.pdf", kSize);
  rt::Runtime runtime(rt::Runtime::Options{.workers = 2});
  struct Case {
    const char* name;
    std::string address;
    bool name_from_url;
  };
  const Case cases[] = {
      {"the row's own target", nginx.url("/report.pdf"), false},
      {"the name the server gives", nginx.url("/named/get"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Roads r(runtime, "fresh-" + std::to_string(&c - cases));
    r.app->headless = true;
    const fs::path held = r.folder / "report.pdf";
    store::Item failed;
    failed.id = r.app->next_id++;
    failed.url = *url::Url::parse(nginx.url("/gone/report.pdf"));
    failed.status = DownloadStatus::error;
    app::set_destination(failed, held);
    r.app->items.push_back(app::ListEntry{.item = std::move(failed)});
    store::Item next;
    next.id = r.app->next_id++;
    next.url = *url::Url::parse(c.address);
    next.status = DownloadStatus::queued;
    app::set_destination(next, c.name_from_url ? r.folder / "get" : held);
    next.name_from_url = c.name_from_url;
    r.app->items.push_back(app::ListEntry{.item = std::move(next)});

    app::start_download(*r.app, r.row(1).item.id, false);
    ASSERT_TRUE(r.run_to_end(1));
    EXPECT_EQ(r.row(1).item.status, DownloadStatus::complete) << r.row(1).item.error.value_or("");
    EXPECT_EQ(r.row(1).item.dest, r.folder / "report (1).pdf");
    EXPECT_TRUE(fixture::file_matches_pattern(r.row(1).item.dest, kSize));
    EXPECT_FALSE(fs::exists(held));
    EXPECT_EQ(r.row(0).item.dest, held);
  }
}

// A row of the list aimed at `dest`, under the list's next id.
std::uint64_t add_list_row(app::App& app, const fs::path& dest, DownloadStatus status) {
  store::Item item;
  item.id = app.next_id++;
  item.status = status;
  app::set_destination(item, dest);
  app.items.push_back(app::ListEntry{.item = std::move(item)});
  return app.items.back().item.id;
}

}  // namespace

// The names the rows hold in a folder, as a burst of downloads started there gets them: one list
// while the names stay the same, each download passing over its own, and a new list once a row
// finishes or another comes in, while the lists already given stay as they were.
TEST(DuplicateTarget, TheNamesRowsHoldInAFolderAreSharedUntilOneChanges) {
  app::App app;
  const fs::path folder = "/srv/downloads";
  const auto add_row = [&](std::uint64_t id, const fs::path& dest, DownloadStatus status) {
    store::Item item;
    item.id = id;
    item.status = status;
    app::set_destination(item, dest);
    app.items.push_back(app::ListEntry{.item = std::move(item)});
  };
  add_row(1, folder / "a.bin", DownloadStatus::queued);
  add_row(2, folder / "b.bin", DownloadStatus::error);
  add_row(3, folder / "c.bin", DownloadStatus::complete);
  add_row(4, "/srv/other/d.bin", DownloadStatus::queued);

  const download::HeldNames first = app::names_held_in(app, folder, 1);
  const download::HeldNames second = app::names_held_in(app, folder.native() + "/", 2);
  struct Case {
    const char* name;
    const download::HeldNames& held;
    bool a, b, c, d;
  };
  for (const Case& c : {Case{"row 1's", first, false, true, false, false}, Case{"row 2's", second, true, false, false, false}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.held.holds("a.bin"), c.a);
    EXPECT_EQ(c.held.holds("b.bin"), c.b);
    EXPECT_EQ(c.held.holds("c.bin"), c.c);  // finished: its file holds the name on disk
    EXPECT_EQ(c.held.holds("d.bin"), c.d);  // another folder's
  }
  EXPECT_EQ(first.names, second.names);

  app.items[1].item.status = DownloadStatus::complete;
  const download::HeldNames after_finish = app::names_held_in(app, folder, 1);
  EXPECT_NE(after_finish.names, first.names);
  EXPECT_FALSE(after_finish.holds("b.bin"));
  EXPECT_TRUE(first.holds("b.bin"));

  add_row(5, folder / "e.bin", DownloadStatus::queued);
  const download::HeldNames after_add = app::names_held_in(app, folder, 5);
  EXPECT_TRUE(after_add.holds("a.bin"));
  EXPECT_FALSE(after_add.holds("e.bin"));
  EXPECT_TRUE(app::names_held_in(app, folder, 1).holds("e.bin"));
  EXPECT_EQ(app::names_held_in(app, folder, 0).names, after_add.names);
}

// In a run of starts a folder's names are found once and given to each start there, with its own
// entry passed over; a start that took another name after it asked is seen by the next one, in
// the names it is given and in the look-up of a target.
TEST(DuplicateTarget, ARunOfStartsSeesTheNameTheStartBeforeTook) {
  app::App app;
  const fs::path folder = "/srv/dl";
  const auto add_row = [&](const fs::path& dest, DownloadStatus status) { return add_list_row(app, dest, status); };
  const std::uint64_t a = add_row(folder / "a.bin", DownloadStatus::queued);
  const std::uint64_t b = add_row(folder / "b.bin", DownloadStatus::queued);
  const std::uint64_t c = add_row(folder / "c.bin", DownloadStatus::error);
  add_row(folder / "d.bin", DownloadStatus::complete);
  add_row("/srv/other/e.bin", DownloadStatus::queued);

  const app::HeldTargetsIndexed indexed(app);
  const download::HeldNames for_a = app::names_held_in(app, folder, a);
  const download::HeldNames for_b = app::names_held_in(app, folder, b);
  EXPECT_EQ(for_a.names, for_b.names);
  EXPECT_TRUE(app::held_by_a_row(app, folder / "b.bin", a));
  EXPECT_FALSE(app::held_by_a_row(app, folder / "b.bin", b));
  struct Case {
    const char* name;
    const download::HeldNames& held;
    bool a, b, c;
  };
  for (const Case& k : {Case{"a's", for_a, false, true, true}, Case{"b's", for_b, true, false, true}}) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(k.held.holds("a.bin"), k.a);
    EXPECT_EQ(k.held.holds("b.bin"), k.b);
    EXPECT_EQ(k.held.holds("c.bin"), k.c);
    EXPECT_FALSE(k.held.holds("d.bin"));
    EXPECT_FALSE(k.held.holds("e.bin"));
  }
  // b's start found its name taken on disk and took the next free one.
  app::set_destination(app::find_entry(app, b)->item, folder / "b (1).bin");
  const download::HeldNames for_c = app::names_held_in(app, folder, c);
  EXPECT_TRUE(for_c.holds("b (1).bin"));
  EXPECT_FALSE(for_c.holds("b.bin"));
  EXPECT_TRUE(for_c.holds("a.bin"));
  EXPECT_FALSE(for_c.holds("c.bin"));
  EXPECT_TRUE(app::held_by_a_row(app, folder / "b (1).bin", c));
  EXPECT_FALSE(app::held_by_a_row(app, folder / "b.bin", c));
  EXPECT_TRUE(app::held_by_a_row(app, folder / "a.bin", c));
  EXPECT_FALSE(app::held_by_a_row(app, folder / "c.bin", c));
  EXPECT_TRUE(for_a.holds("b.bin"));  // the lists already given stay as they were
}

// A run of starts looks the held targets up through its index: it answers as the walk over the
// whole list does, for folders written apart, rows that come in or finish meanwhile and removed
// rows.
TEST(DuplicateTarget, TheFolderIndexAnswersAsTheWholeListDoes) {
  app::App app;
  const auto add_row = [&](const fs::path& dest, DownloadStatus status) { add_list_row(app, dest, status); };
  add_row("/srv/dl/a.bin", DownloadStatus::queued);
  add_row("/srv/dl/b.bin", DownloadStatus::error);
  add_row("/srv/dl/c.bin", DownloadStatus::complete);
  add_row("/srv/./dl/d.bin", DownloadStatus::queued);
  add_row("/srv//other/e.bin", DownloadStatus::stopped);
  add_row("/srv/other/f.bin", DownloadStatus::queued);
  add_row("/g.bin", DownloadStatus::queued);

  const fs::path folders[] = {"/srv/dl", "/srv/dl/", "/srv/other", "/srv/./other", "/", "/srv"};
  const char* names[] = {"a.bin", "b.bin", "c.bin", "d.bin", "e.bin", "f.bin", "g.bin", "h.bin"};
  // What each look-up answers, for every folder, name and asking row.
  const auto answers = [&] {
    std::vector<bool> out;
    for (const fs::path& folder : folders)
      for (std::uint64_t except = 0; except <= app.next_id; ++except) {
        const download::HeldNames held = app::names_held_in(app, folder, except);
        for (const char* name : names) {
          out.push_back(app::held_by_a_row(app, folder / name, except));
          out.push_back(held.holds(name));
        }
      }
    return out;
  };
  const std::vector<bool> walked = answers();
  EXPECT_TRUE(app::held_by_a_row(app, "/srv/dl/d.bin"));
  EXPECT_TRUE(app::held_by_a_row(app, "/srv/other/e.bin"));
  EXPECT_FALSE(app::held_by_a_row(app, "/srv/dl/c.bin"));
  {
    const app::HeldTargetsIndexed indexed(app);
    EXPECT_EQ(answers(), walked);
    add_row("/srv/dl/h.bin", DownloadStatus::queued);
    app.items[1].item.status = DownloadStatus::complete;
    std::erase_if(app.items, [](const app::ListEntry& e) { return e.item.dest == "/srv/other/f.bin"; });
    const std::vector<bool> indexed_after = answers();
    EXPECT_TRUE(app::held_by_a_row(app, "/srv/dl/h.bin"));
    EXPECT_FALSE(app::held_by_a_row(app, "/srv/dl/b.bin"));
    EXPECT_FALSE(app::held_by_a_row(app, "/srv/other/f.bin"));
    app.held_index.reset();
    EXPECT_EQ(indexed_after, answers());
  }
  EXPECT_FALSE(app.held_index.has_value());
}

// A burst of hand-offs taken in one step passes over the targets rows hold, as hand-offs taken one
// at a time do: a row listed before, rows the burst added, and not a row the burst removed (a
// finished download whose file is gone, added again) or one an automation request between them
// removed.
TEST(DuplicateTarget, ABurstOfHandOffsPassesOverTheTargetsRowsHold) {
  const fs::path folder = zdtest::root() / "duplicate-target-burst";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const auto link = [](std::string address) {
    ipc::LaunchRequest r;
    r.url = std::move(address);
    return r;
  };
  const auto burst = [&](bool one_at_a_time) {
    app::App app;
    auto [sender, receiver] = ipc::handoff_queue();
    app.requests = std::move(receiver);
    app.headless = true;
    app.default_folder = folder;
    app.settings.category_dirs.clear();
    app.settings.show_start_dialog = false;
    app.settings.automation_api = true;
    const std::uint64_t stopped = add_list_row(app, folder / "held.bin", DownloadStatus::stopped);
    add_list_row(app, folder / "gone.bin", DownloadStatus::complete);
    app.items.back().item.url = *url::Url::parse("http://a.example/gone.bin");
    ipc::LaunchRequest removal;
    removal.action = "remove";
    removal.ids = {stopped};
    // A burst into a long list looks through an index after its first hand-off.
    for (int i = 0; i < 5000; ++i) add_list_row(app, folder / ("listed" + std::to_string(i) + ".bin"), DownloadStatus::stopped);
    std::vector<ipc::LaunchRequest> requests = {link("http://c.example/first.bin")};
    for (ipc::LaunchRequest request : {link("http://b.example/1/held.bin"), link("http://a.example/gone.bin"),
                                       link("http://b.example/2/gone.bin"), link("http://b.example/3/held.bin"),
                                       removal, link("http://b.example/4/held.bin")})
      requests.push_back(std::move(request));
    std::vector<std::pair<bool, ipc::AnswerReceiver>> verdicts;  // whether a hand-off's, and its verdict
    for (ipc::LaunchRequest& request : requests) {
      auto [answer, verdict] = ipc::answer_slot();
      verdicts.emplace_back(request.url.has_value(), std::move(verdict));
      EXPECT_TRUE(sender.send(ipc::HandOff{std::move(request), std::move(answer)}));
      if (one_at_a_time) app::handle_requests(app);
    }
    app::handle_requests(app);
    for (auto& [hand_off, verdict] : verdicts)
      if (hand_off) EXPECT_EQ(verdict.wait_for(0ms), "ok");
    std::vector<std::string> names;
    for (const app::ListEntry& entry : app.items)
      if (entry.item.url.host() == "a.example" || entry.item.url.host() == "b.example")
        names.push_back(entry.item.url.href() + " " + entry.item.dest.filename().string());
    return names;
  };
  const std::vector<std::string> expected = {
      "http://b.example/1/held.bin held (1).bin", "http://a.example/gone.bin gone.bin",
      "http://b.example/2/gone.bin gone (1).bin", "http://b.example/3/held.bin held (2).bin",
      "http://b.example/4/held.bin held.bin"};
  EXPECT_EQ(burst(true), expected);
  EXPECT_EQ(burst(false), expected);
}
