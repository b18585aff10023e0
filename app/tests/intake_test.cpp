// Link intake and additions from paired devices: the routing of a hand-off and what it adds.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <functional>

#include "app/adding/add_road.h"
#include "app/slots/window_slots.h"
#include "app/adding/file_info_form.h"
#include "app/clipboard/clipboard_watch.h"
#include "app/drop/take_dropped_items.h"
#include "app/intake/intake_links.h"
#include "app/intake/listed_address.h"
#include "app/intake/window_screens.h"
#include "app/intake/remote_add.h"
#include "app/list/list_ops.h"
#include "app/list/properties.h"
#include "app/queues/queue_marks.h"
#include "app/tests/test_env.h"
#include "texts/tests/texts_env.h"
#include "store/category_model.h"

namespace intake_test {

namespace fs = std::filesystem;
using store::DownloadStatus;

// A new App for each scenario, with list, windows and settings at their defaults. The downloads
// folder on disk has one fixed path, however, so files written under one Fixture are still there
// for the next. Queue 0 is the main queue and queue 1 the synchronization queue; the tests rely on
// these positions.
struct Fixture {
  app::App a;
  fs::path downloads;
  Fixture() {
    zdtest::use_language("en");
    downloads = zdtest::root() / "intake-downloads";
    fs::create_directories(downloads);
    a.default_folder = downloads;
    a.queues = {store::Queue{.name = "Main download queue"}, store::Queue{.name = "Synchronization queue", .sync = true}};
    // One flag for each queue, in the same order as queues above, so the two lengths have to
    // agree.
    a.queue_running.assign(2, false);
  }
  ipc::LaunchRequest link(std::string address) {
    ipc::LaunchRequest r;
    r.url = std::move(address);
    return r;
  }
  // A download started without a runtime ends at once in Error: that marks "started".
  bool started(std::uint64_t id) {
    // An id that isn't listed counts as not started, so a removed row gives false and no null is
    // followed.
    const auto* e = app::find_entry(a, id);
    return e != nullptr && e->item.status == DownloadStatus::error;
  }
  // Needs at least one row: back() on an empty list is undefined, so callers check the list's size
  // first.
  std::uint64_t last_id() { return a.items.back().item.id; }
};

TEST(Intake, FirstMatchingRuleDecides) {
  {
    Fixture f;
    auto r = f.link("https://a.example/x.zip");
    // The request carries a link as well, to show that exit is decided first and the link is
    // dropped.
    r.exit = true;
    app::intake_links(f.a, r);
    EXPECT_TRUE(f.a.exit_requested);
    EXPECT_TRUE(f.a.items.empty());
  }
  {
    Fixture f;
    auto r = f.link("https://a.example/x.zip");
    // A start with the session neither adds the link nor brings the window forward.
    r.startup = true;
    app::intake_links(f.a, r);
    EXPECT_TRUE(f.a.items.empty());
    EXPECT_FALSE(f.a.slots->main_window_raise);
  }
  {
    Fixture f;
    // A request that asks for nothing brings the main window forward; it is what a plain second
    // launch amounts to.
    app::intake_links(f.a, ipc::LaunchRequest{});
    EXPECT_TRUE(f.a.slots->main_window_raise);
    Fixture g;
    g.a.queues[0].items.push_back(app::add_item(g.a, app::AddRequest{.address = url::Url::parse("https://a.example/q").value(),
                                                                      .target = g.downloads / "q"}));
    // Starting the queue is a request of its own: the first queue runs and, unlike after an empty
    // request, the window isn't raised.
    ipc::LaunchRequest r;
    r.start_queue = true;
    app::intake_links(g.a, r);
    EXPECT_FALSE(g.a.slots->main_window_raise);
    EXPECT_TRUE(app::queue_running(g.a, 0));
  }
  {
    Fixture f;
    ipc::LaunchRequest r;
    // Both site fields are set in one request. The panel rule comes first and ends the routing, so
    // only video_panel_sites changes and excluded_sites stays as it was; dirty is set with it.
    r.panel_hide_site = "video.example";
    r.exclude_site = "ignored.example";
    app::intake_links(f.a, r);
    EXPECT_NE(f.a.settings.video_panel_sites.find("video.example"), std::string::npos);
    EXPECT_EQ(f.a.settings.excluded_sites.find("ignored.example"), std::string::npos);
    EXPECT_TRUE(f.a.dirty);
  }
  {
    Fixture f;
    ipc::LaunchRequest r;
    // Two links at once go to the grabber window, and nothing enters the list yet. The cookie
    // belongs to the referring page's host, so the first link, on that host, gets it and the
    // second, on another host, gets none; sending it there would hand a session to a stranger.
    r.links = {"https://page.example/a.zip", "https://cdn.example/b.zip"};
    r.referer = "https://page.example/list";
    r.cookies = "sid=1";
    app::intake_links(f.a, r);
    ASSERT_TRUE(f.a.slots->grabber);
    EXPECT_EQ(f.a.slots->grabber->source, "Links from the browser");
    ASSERT_EQ(f.a.slots->grabber->links.size(), 2U);
    EXPECT_EQ(f.a.slots->grabber->links[0].record.cookie, "sid=1");
    EXPECT_EQ(f.a.slots->grabber->links[0].record.referer, "https://page.example/list");
    EXPECT_EQ(f.a.slots->grabber->links[1].record.cookie, std::nullopt);
    EXPECT_TRUE(f.a.items.empty());
  }
  {
    Fixture f;
    ipc::LaunchRequest r;
    // A video page opens the video dialog for that page instead of adding the page itself as a
    // download.
    r.video_page = "https://videos.example/watch?v=1";
    app::intake_links(f.a, r);
    ASSERT_TRUE(f.a.slots->video_dialog);
    EXPECT_EQ(f.a.slots->video_dialog->page, "https://videos.example/watch?v=1");
    EXPECT_TRUE(f.a.items.empty());
  }
  {
    Fixture f;
    f.a.settings.show_start_dialog = false;
    ipc::LaunchRequest r;
    // A media address whose referer is a shared file's page is taken as that file: no video dialog
    // opens, and the row's address is on the referer's host, not the media host. The start dialog
    // is off, so the result can be read from the list.
    r.video_page = "https://rr3---sn-4g5e.googlevideo.com/videoplayback?id=1";
    r.referer = "https://drive.google.com/file/d/1AbCdEfGhIjKlMnOpQrStUvWxYz012345/view";
    app::intake_links(f.a, r);
    EXPECT_FALSE(f.a.slots->video_dialog);
    ASSERT_EQ(f.a.items.size(), 1U);
    EXPECT_EQ(f.a.items[0].item.url.host(), "drive.google.com");
  }
}

TEST(Intake, DirectAddOrFileInformation) {
  struct Case {
    const char* name;
    bool later, silent, show_start_dialog, only_add_to_queue;
    const char* want;  // "queued", "started" or "window"
  };
  // The rows follow the order of the decision: later queues whatever the dialog setting says,
  // silent skips the window, and only then do the two settings count. With the window off,
  // only_add_to_queue chooses between queued and started.
  const Case cases[] = {
      {"later queues even with the window on", true, false, true, false, "queued"},
      {"no window, only add to queue", false, false, false, true, "queued"},
      {"no window: started", false, false, false, false, "started"},
      {"silent starts without the window", false, true, true, false, "started"},
      {"otherwise the window", false, false, true, false, "window"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.a.settings.show_start_dialog = c.show_start_dialog;
    f.a.settings.only_add_to_queue = c.only_add_to_queue;
    auto r = f.link("https://a.example/file.zip");
    r.later = c.later;
    r.silent = c.silent;
    app::intake_links(f.a, r);
    // Copied into a std::string so that the comparisons below look at the text; two const char
    // pointers would be compared by address.
    const std::string want = c.want;
    if (want == "window") {
      EXPECT_TRUE(f.a.items.empty());
      ASSERT_TRUE(f.a.slots->file_info);
      EXPECT_EQ(f.a.slots->file_info->request.address.href(), "https://a.example/file.zip");
      // The window case ends here, as the list is empty and last_id() below needs a row.
      continue;
    }
    ASSERT_EQ(f.a.items.size(), 1U);
    EXPECT_FALSE(f.a.slots->file_info);
    // A started download belongs to no queue, so the main queue holds one id in the queued cases
    // and none in the started ones.
    EXPECT_EQ(f.a.queues[0].items.size(), want == "queued" ? 1U : 0U);
    EXPECT_EQ(f.started(f.last_id()), want == "started");
  }
}

TEST(Intake, NamesCategoriesQueuesAndOrigin) {
  Fixture f;
  f.a.settings.show_start_dialog = false;
  // The spaces round the address don't keep it from being taken.
  auto r = f.link("  https://a.example/dl?id=7  ");
  // A name from outside may hold a path. No slash survives in the file name, and the check of
  // dest's parent further down shows that the file stays in the category's folder.
  r.name = "../../etc/passwd";
  r.later = true;
  r.queue = "synchronization queue";  // letter case differs: the first queue
  r.category = "NoSuchCategory";
  app::intake_links(f.a, r);
  ASSERT_EQ(f.a.items.size(), 1U);
  const auto& item = f.a.items[0].item;
  EXPECT_EQ(item.file_name.find('/'), std::string::npos);
  // An unknown category falls back to General and the download is still added; remote_add refuses
  // the same mistake with unknown-category.
  EXPECT_EQ(item.category, settings::Category{settings::BuiltinCategory::general});
  EXPECT_EQ(item.dest.parent_path(), model::category_folder_with_edits(item.category, f.downloads, {}));
  // A name that came with the request isn't derived from the address, even after it was cleaned.
  // The song below brings no name, so there the flag is true and the .mp3 ending picks Music.
  EXPECT_FALSE(item.name_from_url);
  EXPECT_EQ(f.a.queues[0].items, std::vector<std::uint64_t>{item.id});
  EXPECT_EQ(item.log.back().text, "Added from the command line");

  auto song = f.link("https://a.example/song.mp3");
  song.later = true;
  song.queue = "Synchronization queue";
  // The referer is what tells the two origins apart: with it the log says the browser, without it
  // the command line. It is also kept in the row's hand_off.
  song.referer = "https://a.example/";
  app::intake_links(f.a, song);
  const auto& music = f.a.items.back();
  EXPECT_EQ(music.item.category, settings::Category{settings::BuiltinCategory::music});
  EXPECT_TRUE(music.item.name_from_url);
  EXPECT_EQ(f.a.queues[1].items, std::vector<std::uint64_t>{music.item.id});
  EXPECT_EQ(music.item.log.back().text, "Added from the browser");
  EXPECT_EQ(music.hand_off->referer, "https://a.example/");
}

// Each way in names itself in the new download's log, through the file-information window or
// added at once.
TEST(Intake, AddedDownloadsLogWhereTheyCameFrom) {
  struct Case {
    const char* name;
    std::function<void(Fixture&)> hand;
    const char* logged;
  };
  const auto clipboard = [](Fixture& f) {
    f.a.settings.clipboard_autostart = true;
    auto now = std::chrono::steady_clock::now();
    f.a.clocks.steady = [&now] { return now; };
    // The watch is made anew on each call, so when the same hand runs a second time its first read
    // again only notes the text, and the copied address counts as new once more.
    app::ClipboardWatch watch;
    std::string text = "some text";
    const auto read = [&text]() -> std::optional<std::string> { return text; };
    app::watch_clipboard(f.a, watch, read);  // the first read only notes what is there
    text = "https://a.example/copied.zip";
    now += std::chrono::seconds(2);
    app::watch_clipboard(f.a, watch, read);
  };
  const Case cases[] = {
      {"command line", [](Fixture& f) { app::intake_links(f.a, f.link("https://a.example/x.zip")); }, "Added from the command line"},
      {"clipboard", clipboard, "Added from the clipboard"},
      {"drop", [](Fixture& f) { app::take_dropped_items(f.a, {"https://a.example/x.zip"}); }, "Added by a drop on the window"},
      {"browser",
       [](Fixture& f) {
         auto r = f.link("https://a.example/x.zip");
         r.referer = "https://a.example/";
         app::intake_links(f.a, r);
       },
       "Added from the browser"},
  };
  // Each of the four ways in runs twice, with the file-information window and without it, which
  // makes eight runs, each with its own Fixture.
  for (const bool ask : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (ask ? ", asked" : ", at once"));
      Fixture f;
      f.a.settings.show_start_dialog = ask;
      c.hand(f);
      if (ask) {
        ASSERT_TRUE(f.a.slots->file_info);
        // Moving the window out leaves the slot still occupied, so it is reset too;
        // finish_file_info then works on a window the app no longer shows.
        app::FileInfoWindow window = std::move(*f.a.slots->file_info);
        f.a.slots->file_info.reset();
        window.form = std::make_shared<app::FileInfoForm>();
        // The choice later puts the download in the list, so that its log can be read.
        app::finish_file_info(f.a, std::move(window), app::FileInfoChoice::later);
      }
      ASSERT_EQ(f.a.items.size(), 1U);
      // The origin is the log's first line, written when the row is made.
      EXPECT_EQ(f.a.items[0].item.log.front().text, c.logged);
      // Once more: the question about the duplicate keeps where it came from.
      if (ask) continue;
      // The same address is now listed, so the second hand-off ends in the duplicate question and
      // adds nothing by itself. The prompt has to carry the origin, or the row made from the
      // answer couldn't name it.
      c.hand(f);
      ASSERT_TRUE(f.a.slots->duplicate_prompt);
      const app::DuplicatePrompt prompt = *f.a.slots->duplicate_prompt;
      f.a.slots->duplicate_prompt.reset();
      // Answer 1 adds the duplicate beside the listed download, which is why two rows follow.
      app::answer_duplicate(f.a, prompt, 1);
      ASSERT_EQ(f.a.items.size(), 2U);
      EXPECT_EQ(f.a.items[1].item.log.front().text, c.logged);
    }
  }
}

TEST(Intake, FolderFromOutsideOnlyInsideDownloadFolders) {
  Fixture f;
  f.a.settings.show_start_dialog = false;
  const auto inside = f.downloads / "sub";
  const auto outside = zdtest::root() / "intake-elsewhere";
  // Both folders are made, so an outside folder is turned down for its place and not because it is
  // missing.
  fs::create_directories(inside);
  fs::create_directories(outside);
  struct Case {
    const char* name;
    std::string dir;
    app::HandOffOrigin origin;
    std::optional<fs::path> want;  // the folder of a direct add; none: the window opens
  };
  // The climbing case starts with the download folder's own path:
  // downloads/sub/../../intake-elsewhere resolves to the existing folder beside downloads, so
  // comparing path beginnings alone would let it through. A folder that is accepted from outside
  // is stored in canonical form; one from the own command line is stored as given and may lie
  // anywhere.
  const Case cases[] = {
      {"inside the download folder", inside.string(), app::HandOffOrigin::outside, fs::canonical(inside)},
      {"outside: the window opens", outside.string(), app::HandOffOrigin::outside, std::nullopt},
      {"climbing out with ..", (inside / ".." / ".." / "intake-elsewhere").string(), app::HandOffOrigin::outside,
       std::nullopt},
      {"relative", "sub", app::HandOffOrigin::outside, std::nullopt},
      {"missing", (f.downloads / "nope").string(), app::HandOffOrigin::outside, std::nullopt},
      {"own command line: as given", outside.string(), app::HandOffOrigin::own_command_line, outside},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one Fixture, so the list and the window slot are emptied before each;
    // otherwise an earlier row or window would answer for this case.
    f.a.items.clear();
    f.a.slots->file_info.reset();
    // The first three letters of the case's name give each case its own address (ins, out, cli,
    // rel, mis, own), so no case can meet a duplicate.
    auto r = f.link("https://a.example/" + std::string(c.name).substr(0, 3) + ".bin");
    r.dir = c.dir;
    // later alone would queue the link without a window, so a window that opens here is due to the
    // folder.
    r.later = true;
    app::intake_links(f.a, r, c.origin);
    if (c.want) {
      ASSERT_EQ(f.a.items.size(), 1U);
      EXPECT_EQ(f.a.items[0].item.dest.parent_path(), *c.want);
    } else {
      EXPECT_TRUE(f.a.items.empty());
      ASSERT_TRUE(f.a.slots->file_info);
      // The refused folder is dropped from the request, so the window doesn't propose it to the
      // user.
      EXPECT_EQ(f.a.slots->file_info->request.hand_off.dir, std::nullopt);
    }
  }
}

TEST(Intake, WindowQueueAndDuplicates) {
  Fixture f;
  // Only one file-information window is open at a time: the first link takes it and the other
  // three wait in pending_adds in the order they came, so index 2 holds the fourth link.
  for (const char* a : {"https://a.example/1", "https://a.example/2", "https://a.example/3", "https://a.example/4"})
    app::intake_links(f.a, f.link(a));
  ASSERT_TRUE(f.a.slots->file_info);
  EXPECT_EQ(f.a.slots->file_info->request.address.href(), "https://a.example/1");
  ASSERT_EQ(f.a.pending_adds.size(), 3U);
  EXPECT_EQ(f.a.pending_adds[2].address.href(), "https://a.example/4");

  Fixture d;
  d.a.settings.show_start_dialog = false;
  d.a.settings.only_add_to_queue = true;
  // Three equal links end in three places: the first is added, the second opens the question, the
  // third waits in duplicate_queue. Hence one row, one prompt and one waiting.
  app::intake_links(d.a, d.link("https://a.example/dup.zip"));
  app::intake_links(d.a, d.link("https://a.example/dup.zip"));
  app::intake_links(d.a, d.link("https://a.example/dup.zip"));
  EXPECT_EQ(d.a.items.size(), 1U);
  ASSERT_TRUE(d.a.slots->duplicate_prompt);
  EXPECT_EQ(d.a.slots->duplicate_prompt->existing_id, d.last_id());
  EXPECT_EQ(d.a.slots->duplicate_queue.size(), 1U);

  // With in_intake set the duplicate question isn't asked again, so the link becomes a second row.
  d.a.in_intake = true;  // the user chose to add it
  app::intake_links(d.a, d.link("https://a.example/dup.zip"));
  EXPECT_EQ(d.a.items.size(), 2U);

  // Action 3 only selects the listed download and adds nothing. Two rows have this address by now,
  // and just one of them is selected.
  d.a.settings.duplicate_action = 3;
  app::intake_links(d.a, d.link("https://a.example/dup.zip"));
  EXPECT_EQ(d.a.items.size(), 2U);
  EXPECT_EQ(d.a.selection.size(), 1U);

  // A complete download whose file was deleted (its folder still there) is added again.
  Fixture g;
  g.a.settings.show_start_dialog = false;
  g.a.settings.only_add_to_queue = true;
  // add_item makes the row without writing a file, so once the status is set to complete the row
  // stands for a finished download whose file is gone.
  const auto old = app::add_item(g.a, app::AddRequest{.address = url::Url::parse("https://a.example/gone.zip").value(),
                                                      .target = g.downloads / "gone.zip"});
  app::find_entry(g.a, old)->item.status = DownloadStatus::complete;
  app::intake_links(g.a, g.link("https://a.example/gone.zip"));
  // Still one row but with a new id: the old row was replaced without a question.
  ASSERT_EQ(g.a.items.size(), 1U);
  EXPECT_NE(g.a.items[0].item.id, old);
  EXPECT_FALSE(g.a.slots->duplicate_prompt);

  // A silent sender (an assistant) naming a folder outside the download folders for an address
  // already listed hears the refusal at once: no duplicate question that ends in nothing added
  // unheard, and the listed download is not replaced.
  const auto outside = zdtest::root() / "intake-elsewhere";
  fs::create_directories(outside);
  // Action 0 would ask and action 2 would overwrite. Both have to give the same refusal, which
  // shows that the folder is checked before the duplicate is dealt with.
  for (const int action : {0, 2}) {
    SCOPED_TRACE(action);
    Fixture s;
    s.a.settings.show_start_dialog = false;
    s.a.settings.duplicate_action = action;
    app::intake_links(s.a, s.link("https://a.example/listed.zip"));
    ASSERT_EQ(s.a.items.size(), 1U);
    const std::uint64_t listed = s.last_id();
    auto again = s.link("https://a.example/listed.zip");
    again.silent = true;
    again.dir = outside.string();
    // A silent sender sees no window, so the refusal comes back as the returned text. The same
    // folder in a request that isn't silent opens the file-information window instead.
    EXPECT_EQ(app::intake_links(s.a, again),
              "the folder " + outside.string() + " is no existing folder inside the download folders");
    EXPECT_FALSE(s.a.slots->duplicate_prompt);
    ASSERT_EQ(s.a.items.size(), 1U);
    EXPECT_EQ(s.last_id(), listed);
  }
}

// "Add the duplicate and overwrite the existing file" on every road: the listed download and its
// finished file stay until the new download is accepted; a Cancel in the file-information window
// leaves the list and the disk as they were; accepted, the listed row leaves the list, its file
// stays on disk and the new download replaces it when it completes.
TEST(Intake, AnOverwritingDuplicateReplacesNothingUntilItIsAccepted) {
  const std::string address = "https://a.example/report.bin";
  struct Case {
    const char* name;
    bool window;  // the file-information window asks first
    std::function<void(Fixture&)> hand;
  };
  const auto handed = [address](Fixture& f) { app::intake_links(f.a, f.link(address)); };
  // Wraps a road so that it ends in the question and answers it with 2, overwrite. The inner hand
  // is captured by value because the returned function outlives the parameter. An ASSERT that
  // fails in here leaves only this function; the test body goes on with its own checks.
  const auto answered = [](std::function<void(Fixture&)> hand) {
    return [hand](Fixture& f) {
      // Replaces the 2 set by the loop, with which the overwrite would happen without a question.
      f.a.settings.duplicate_action = 0;
      hand(f);
      ASSERT_TRUE(f.a.slots->duplicate_prompt);
      const app::DuplicatePrompt prompt = *f.a.slots->duplicate_prompt;
      f.a.slots->duplicate_prompt.reset();
      app::answer_duplicate(f.a, prompt, 2);
    };
  };
  const auto typed = [address](Fixture& f) {
    app::take_added_address(f.a, app::AddedAddress{.address = url::Url::parse(address).value()});
  };
  // Three roads open the window and three add at once. The first three with a window run cancelled
  // and accepted, the others only accepted, which gives nine runs in all.
  const Case cases[] = {
      {"setting, file information", true, handed},
      {"setting, added at once", false, handed},
      {"question answered, hand-off", true, answered(handed)},
      {"question answered, Add URL", true, answered(typed)},
      {"question answered, added at once", false, answered(handed)},
      {"paired device", false, [address](Fixture& f) { (void)app::remote_add(f.a, f.link(address)); }},
  };
  for (const Case& c : cases) {
    for (const bool accept : {false, true}) {
      // Without a window there is nothing to cancel.
      if (!c.window && !accept) continue;
      SCOPED_TRACE(std::string(c.name) + (accept ? ", accepted" : ", cancelled"));
      Fixture f;
      f.a.settings.duplicate_action = 2;
      f.a.settings.show_start_dialog = c.window;
      f.a.settings.start_immediately = false;
      // The file has to exist: a complete download whose file is gone is simply added again, and
      // the overwrite road would not be tried.
      const fs::path file = f.downloads / "report.bin";
      { std::ofstream(file) << "the finished download"; }
      const auto old = app::add_item(f.a, app::AddRequest{.address = url::Url::parse(address).value(), .target = file});
      app::find_entry(f.a, old)->item.status = DownloadStatus::complete;

      c.hand(f);
      if (c.window) {
        ASSERT_TRUE(f.a.slots->file_info);
        // Asked, not yet answered: nothing is replaced.
        ASSERT_EQ(f.a.items.size(), 1U);
        EXPECT_EQ(f.a.items[0].item.id, old);
        app::FileInfoWindow window = std::move(*f.a.slots->file_info);
        f.a.slots->file_info.reset();
        window.form = std::make_shared<app::FileInfoForm>();
        // The text repeats the path the window proposed, so the user has changed nothing and the
        // overwrite still stands.
        window.form->save_as_text = window.save_as.string();
        app::finish_file_info(f.a, std::move(window),
                              accept ? std::optional(app::FileInfoChoice::later) : std::nullopt);
      }
      // Read after both outcomes: even an accepted overwrite leaves the finished file's content
      // alone until the new download completes.
      std::ifstream in(file);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the finished download");
      if (!accept) {
        ASSERT_EQ(f.a.items.size(), 1U);
        EXPECT_EQ(f.a.items[0].item.id, old);
        EXPECT_EQ(f.a.items[0].item.status, DownloadStatus::complete);
        continue;
      }
      ASSERT_EQ(f.a.items.size(), 1U);
      const store::Item& added = f.a.items[0].item;
      EXPECT_NE(added.id, old);
      // The listed row is gone, so the new item itself has to remember which file it takes the
      // place of. Its own dest is another name in the same folder.
      EXPECT_EQ(added.replaces, std::optional(file));
      EXPECT_NE(added.dest, file);  // written beside it until it completes
      EXPECT_EQ(added.dest.parent_path(), file.parent_path());
    }
  }

  // A new download the user sent to another folder or gave another name replaces nothing.
  Fixture g;
  g.a.settings.duplicate_action = 2;
  const fs::path kept = g.downloads / "report.bin";
  { std::ofstream(kept) << "kept"; }
  const auto listed = app::add_item(g.a, app::AddRequest{.address = url::Url::parse(address).value(), .target = kept});
  app::find_entry(g.a, listed)->item.status = DownloadStatus::complete;
  app::intake_links(g.a, g.link(address));
  ASSERT_TRUE(g.a.slots->file_info);
  app::FileInfoWindow window = std::move(*g.a.slots->file_info);
  g.a.slots->file_info.reset();
  window.form = std::make_shared<app::FileInfoForm>();
  window.form->save_as_text = (g.downloads / "other name.bin").string();
  // The changed flag goes with another name in the same folder. That is enough to drop the
  // overwrite: the listed row stays, replaces is empty and the file is kept.
  window.save_as_changed = true;
  app::finish_file_info(g.a, std::move(window), app::FileInfoChoice::later);
  ASSERT_EQ(g.a.items.size(), 2U);
  EXPECT_EQ(g.a.items[0].item.id, listed);
  EXPECT_EQ(g.a.items[1].item.replaces, std::nullopt);
  EXPECT_TRUE(fs::exists(kept));
}

// The index of the list's addresses answers as the walk of the list from its top did, through
// additions, removals (before, at and after the last row it took in) and addresses changed in place.
TEST(Intake, ListedAddressAnswersAsTheWalk) {
  // address is unused by 'r' and 'x', and id is unused by 'x'; the cases fill them with "" and 0.
  struct Step {
    char op;  // 'a' append, 'r' remove id, 'c' change id's address, 'x' remove all
    std::uint64_t id;
    std::string address;
  };
  struct Case {
    std::string name;
    std::vector<Step> steps;
  };
  // The last three differ from the first only in letter case, a closing slash or the scheme. They
  // are other addresses, and the index must not take one for another.
  const std::vector<std::string> pool = {"http://h.example/a", "http://h.example/b", "http://h.example/c",
                                         "http://h.example/A", "http://h.example/a/", "https://h.example/a"};
  // Repeated addresses matter most, since the topmost row has to win. In "changed to an address
  // listed below it", row 1 holds b and row 2 holds a; once row 1 is changed to a, the answer for
  // a moves from row 2 up to row 1.
  const std::vector<Case> cases = {
      {"none listed", {}},
      {"one", {{'a', 1, pool[0]}}},
      {"alike but not equal", {{'a', 1, pool[0]}, {'a', 2, pool[3]}, {'a', 3, pool[4]}, {'a', 4, pool[5]}}},
      {"two alike: the first", {{'a', 1, pool[1]}, {'a', 2, pool[0]}, {'a', 3, pool[0]}}},
      {"the first removed: the second", {{'a', 1, pool[0]}, {'a', 2, pool[0]}, {'r', 1, ""}}},
      {"the last row removed, one appended", {{'a', 1, pool[0]}, {'a', 2, pool[1]}, {'r', 2, ""}, {'a', 3, pool[1]}}},
      {"a row before the last removed, one appended",
       {{'a', 1, pool[0]}, {'a', 2, pool[1]}, {'r', 1, ""}, {'a', 3, pool[0]}, {'a', 4, pool[2]}}},
      {"all removed, others added", {{'a', 1, pool[0]}, {'x', 0, ""}, {'a', 2, pool[1]}}},
      {"changed to an address listed below it",
       {{'a', 1, pool[1]}, {'a', 2, pool[0]}, {'c', 1, pool[0]}}},
      {"changed away and back", {{'a', 1, pool[0]}, {'a', 2, pool[0]}, {'c', 1, pool[2]}, {'c', 1, pool[0]}}},
      {"changed, then removed", {{'a', 1, pool[0]}, {'c', 1, pool[1]}, {'r', 1, ""}, {'a', 2, pool[2]}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    // Asks for the whole pool each time, listed or not, so entries that have gone stale are found
    // as well as missing ones.
    const auto check = [&] {
      for (const std::string& href : pool) {
        const auto walked = std::find_if(f.a.items.begin(), f.a.items.end(),
                                         [&](const app::ListEntry& e) { return e.item.url.href() == href; });
        const app::ListEntry* indexed = app::listed_address(f.a, href);
        // Pointers are compared, so an equal address in a lower row is a failure too; nullptr
        // stands for not listed.
        EXPECT_EQ(indexed, walked == f.a.items.end() ? nullptr : &*walked) << href;
      }
    };
    // Asked once before the first step, so the index has already seen the empty list and must
    // notice the rows that come after.
    check();
    for (const Step& step : c.steps) {
      if (step.op == 'a') {
        // The row is pushed straight into the list, and the removals below work on it directly
        // too. Nothing tells the index, so listed_address has to find out by itself that the list
        // has changed.
        f.a.items.push_back(app::ListEntry{
            .item = {.id = step.id, .url = *url::Url::parse(step.address)}});
      } else if (step.op == 'r') {
        std::erase_if(f.a.items, [&](const app::ListEntry& e) { return e.item.id == step.id; });
      } else if (step.op == 'x') {
        f.a.items.clear();
      } else {
        // As the properties window changes it (an unfinished download's).
        app::apply_properties(f.a, app::PropertiesResult{.id = step.id, .url = *url::Url::parse(step.address)});
        // Makes sure the address really changed; if it hadn't, the check after this step would
        // prove nothing about changes in place.
        ASSERT_EQ(app::find_entry(f.a, step.id)->item.url.href(), step.address);
      }
      check();
    }
  }
}

TEST(Intake, SilentTorrentAddressIsAnOrdinaryDownload) {
  Fixture f;
  auto r = f.link("https://a.example/linux.torrent");
  // A silent request gets no window and no special treatment of the torrent: the .torrent file
  // itself is what is downloaded, under its own name.
  r.silent = true;
  app::intake_links(f.a, r);
  ASSERT_EQ(f.a.items.size(), 1U);
  EXPECT_EQ(f.a.items[0].item.file_name, "linux.torrent");
}

TEST(RemoteAdd, ChecksAndAnswers) {
  Fixture f;
  ipc::LaunchRequest r = f.link("https://a.example/song.mp3");
  r.category = "Music";
  // remote_add opens no file-information window although the dialog setting is left at its
  // default, with which a plain link gets one. The download starts at once, as the request names
  // no queue and isn't for later.
  auto answer = app::remote_add(f.a, r);
  ASSERT_TRUE(answer.id);
  EXPECT_EQ(app::find_entry(f.a, *answer.id)->item.category, settings::Category{settings::BuiltinCategory::music});
  EXPECT_TRUE(f.started(*answer.id));
  EXPECT_EQ(app::find_entry(f.a, *answer.id)->item.log.back().text, "Added from a paired device");
  EXPECT_EQ(app::remote_add_text(answer), "{\"id\":" + std::to_string(*answer.id) + ",\"pending\":false}");

  struct Case {
    const char* name;
    std::string url;
    std::optional<std::string> category, queue;
    bool no_queues;
    std::string code;
  };
  // Names are matched strictly here: "main download queue" is refused for its letter case, while a
  // hand-off through intake_links falls back to the first queue. Each refusal carries a code the
  // device can act on and leaves the list empty.
  const Case cases[] = {
      {"unknown category", "https://a.example/x", "Nope", std::nullopt, false, "unknown-category"},
      {"queue while there are none", "https://a.example/x", std::nullopt, "Main download queue", true, "unknown-queue"},
      {"unknown queue", "https://a.example/x", std::nullopt, "main download queue", false, "unknown-queue"},
      {"local file", "file:///etc/passwd", std::nullopt, std::nullopt, false, "unsupported"},
      {"bare word", "hello", std::nullopt, std::nullopt, false, "unsupported"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture g;
    if (c.no_queues) g.a.queues.clear();
    auto req = g.link(c.url);
    req.category = c.category;
    req.queue = c.queue;
    const auto refused = app::remote_add(g.a, req);
    EXPECT_EQ(refused.code, c.code);
    EXPECT_TRUE(g.a.items.empty());
  }
  // A refusal is sent as an error text and a code, a success as the id and pending, so the two can
  // be told apart by their keys.
  EXPECT_EQ(app::remote_add_text(app::remote_add(f.a, f.link("hello"))),
            "{\"error\":\"not an address ZARO downloads\",\"code\":\"unsupported\"}");

  ipc::LaunchRequest steered = f.link("https://a.example/other.bin");
  // A paired device can't choose the route the app's traffic takes: both proxy fields are dropped,
  // while the download itself is accepted.
  steered.proxy = "http://127.0.0.1:9";
  steered.proxy_pac = "function FindProxyForURL(){return 'PROXY 127.0.0.1:9';}";
  const auto kept = app::remote_add(f.a, steered);
  ASSERT_TRUE(kept.id);
  EXPECT_EQ(app::find_entry(f.a, *kept.id)->hand_off->proxy, std::nullopt);
  EXPECT_EQ(app::find_entry(f.a, *kept.id)->hand_off->proxy_pac, std::nullopt);

  Fixture d;
  auto later = d.link("ftp://ftp.example/pub/file.iso");
  // later with a queue named exactly puts the new id in that queue, here the second one.
  later.later = true;
  later.queue = "Synchronization queue";
  const auto first = app::remote_add(d.a, later);
  ASSERT_TRUE(first.id);
  EXPECT_EQ(d.a.queues[1].items, std::vector<std::uint64_t>{*first.id});
  d.a.settings.duplicate_action = 3;
  // Under action 3 the answer is the listed download's id, so a device that sends the same request
  // twice gets the same answer and no second row.
  EXPECT_EQ(app::remote_add(d.a, later).id, first.id);
  // Under action 1 the same request makes a new row with its own id.
  d.a.settings.duplicate_action = 1;
  const auto second = app::remote_add(d.a, later);
  EXPECT_NE(second.id, first.id);
  EXPECT_EQ(d.a.items.size(), 2U);
}

TEST(Intake, HeadlessAddsWithoutWindows) {
  Fixture f;
  // The same link would open the file-information window in an app with windows. Headless, nobody
  // could answer it, so the link is added directly.
  f.a.headless = true;
  app::intake_links(f.a, f.link("https://a.example/h.bin"));
  ASSERT_EQ(f.a.items.size(), 1U);
  EXPECT_FALSE(f.a.slots->file_info);
  EXPECT_EQ(f.a.items[0].item.log.front().text, "Added from the command line");
}

// Screen requests: the ones naming a download do nothing on an empty list but bring the window
// forward; a category is found by its lower-cased name and the fixed ones can't be deleted; a
// progress window opens once and shows the tab its request names.
TEST(Intake, ScreenRequestsOpenTheWindowTheyName) {
  Fixture f;
  // These requests go in as the own command line's, the origin used for screen requests throughout
  // this test.
  const auto show = [&](std::string text) {
    ipc::LaunchRequest r;
    r.show = std::move(text);
    app::intake_links(f.a, r, app::HandOffOrigin::own_command_line);
  };
  for (const char* name : {"properties", "checksum", "progress:limit", "delete", "add-trackers"}) {
    // Lowered again on each round, so that every name has to raise the window itself.
    f.a.slots->main_window_raise = false;
    show(name);
    EXPECT_TRUE(f.a.slots->main_window_raise) << name;
  }
  EXPECT_TRUE(f.a.slots->properties_windows.empty());
  EXPECT_TRUE(f.a.slots->checksum_windows.empty());
  EXPECT_TRUE(f.a.slots->progress_windows.empty());

  // A category that doesn't exist opens no editor.
  show("category:nonesuch");
  EXPECT_FALSE(f.a.slots->category_edit);
  show("category-delete:general");
  EXPECT_FALSE(f.a.slots->category_delete) << "General stays";
  show("category-delete:music");
  ASSERT_TRUE(f.a.slots->category_delete);
  // Both requests open the same slot and differ only in remove: false for category-delete, true
  // for category-remove.
  EXPECT_FALSE(f.a.slots->category_delete->remove);
  // Emptied so that the window checked next can only come from the next request.
  f.a.slots->category_delete.reset();
  show("category-remove:music");
  ASSERT_TRUE(f.a.slots->category_delete);
  EXPECT_TRUE(f.a.slots->category_delete->remove);
  // General can be edited although it can't be deleted.
  show("category:general");
  EXPECT_TRUE(f.a.slots->category_edit);

  ipc::LaunchRequest with_address = f.link("https://a.example/x.zip");
  // The request holds an address as well; the screen is decided first, so the options open and the
  // address is not added.
  with_address.show = "options:types";
  app::intake_links(f.a, with_address, app::HandOffOrigin::own_command_line);
  EXPECT_TRUE(f.a.items.empty()) << "a screen request adds nothing";
  ASSERT_TRUE(f.a.slots->options_window);

  f.a.settings.show_start_dialog = false;
  app::intake_links(f.a, f.link("https://a.example/first.zip"));
  app::intake_links(f.a, f.link("https://a.example/last.zip"));
  ASSERT_EQ(f.a.items.size(), 2U);
  // Clears whatever progress windows the two additions left, so that the one counted below comes
  // from the request.
  f.a.slots->progress_windows.clear();
  show("progress:limit");
  ASSERT_EQ(f.a.slots->progress_windows.size(), 1U);
  // The loop goes on using this reference. It relies on later requests reusing the window, which
  // the size check in each round confirms.
  app::ProgressWindow& window = f.a.slots->progress_windows.front();
  // With nothing selected by the test, the request goes to the download added last; limit is tab
  // 1.
  EXPECT_EQ(window.id, f.last_id());
  EXPECT_EQ(window.selected_tab, 1);
  // Tab 2 is hidden and the details are closed, so the requests below have to undo both before the
  // tab they name can be seen.
  window.hidden_tabs = {2};
  window.details_shown = false;
  struct Tab {
    const char* name;
    std::uint8_t selected, torrent;
    bool details;
  };
  // The rows build on one another in this order. done selects tab 2 and unhides it; trackers
  // leaves that and sets torrent tab 2 with the details open; nonesuch changes nothing; general
  // moves the torrent tab to 4; status goes back to tab 0 and leaves the torrent tab at 4.
  for (const Tab& t : {Tab{"done", 2, 0, false}, Tab{"trackers", 2, 2, true}, Tab{"nonesuch", 2, 2, true},
                       Tab{"general", 2, 4, true}, Tab{"status", 0, 4, true}}) {
    show(std::string("progress:") + t.name);
    ASSERT_EQ(f.a.slots->progress_windows.size(), 1U) << t.name;
    EXPECT_EQ(window.selected_tab, t.selected) << t.name;
    EXPECT_EQ(window.torrent_tab, t.torrent) << t.name;
    EXPECT_EQ(window.details_shown, t.details) << t.name;
    EXPECT_TRUE(window.hidden_tabs.empty()) << t.name;
  }
}

namespace window_screens_test {

using app::ScreenAsk;
using Kind = app::ScreenAsk::Kind;

// The screens of the window's own state become the window's ask: a number names a menu of the
// bar even with downloads, other text the list's menu of the first download (none when the list
// is empty); "context" picks the last finished archive that begins its set; the zoom, the
// renderer's loss and the drop target's menu only in the off-screen test mode.
TEST(Intake, WindowScreensAskTheWindow) {
  struct Case {
    const char* name;
    const char* argument;
    bool test_mode;
    std::optional<ScreenAsk> want;
  };
  // Text that isn't a number falls to menu 0, and "3:theme" splits into menu 3 and its submenu.
  // Zoom takes 0.5 to 4 with both ends included; "2x" and "nan" are refused, the latter needing
  // care since every ordered comparison with NaN is false. A theme is a bare name without slashes
  // or "..", while theme-add wants an absolute path.
  const Case on_empty_list[] = {
      {"menu", "2", false, ScreenAsk{.kind = Kind::menubar_menu, .menu = 2}},
      {"menu", "", false, ScreenAsk{.kind = Kind::menubar_menu, .menu = 0}},
      {"menu", "files", false, ScreenAsk{.kind = Kind::menubar_menu, .menu = 0}},
      {"menu", "3:theme", false, ScreenAsk{.kind = Kind::menubar_menu, .menu = 3, .submenu = "theme"}},
      {"context", "", false, std::nullopt},
      {"context", "all", false, std::nullopt},
      {"zoom", "4", false, std::nullopt},
      {"zoom", "4", true, ScreenAsk{.kind = Kind::zoom, .zoom = 4}},
      {"zoom", "0.5", true, ScreenAsk{.kind = Kind::zoom, .zoom = 0.5F}},
      {"zoom", "0.4", true, std::nullopt},
      {"zoom", "4.5", true, std::nullopt},
      {"zoom", "2x", true, std::nullopt},
      {"zoom", "nan", true, std::nullopt},
      {"renderer-lost", "", false, std::nullopt},
      {"renderer-lost", "", true, ScreenAsk{.kind = Kind::renderer_lost}},
      {"drop-target-menu", "", false, std::nullopt},
      {"drop-target-menu", "", true, ScreenAsk{.kind = Kind::drop_target_menu}},
      {"minimized", "", false, ScreenAsk{.kind = Kind::minimise}},
      {"theme", "high-contrast", false, ScreenAsk{.kind = Kind::theme, .theme = "high-contrast"}},
      {"theme", "", false, std::nullopt},
      {"theme", "../../../x/bigfonts", false, std::nullopt},  // a theme's name, never a path
      {"theme", "/home/u/x/bigfonts.toml", false, std::nullopt},
      {"theme", "a..b", false, std::nullopt},
      {"theme-add", "/tmp/Ocean.toml", false, ScreenAsk{.kind = Kind::theme_file, .file = "/tmp/Ocean.toml"}},
      {"theme-add", "Ocean.toml", false, std::nullopt},
  };
  for (const Case& c : on_empty_list) {
    SCOPED_TRACE(fmt::format("{}:{} {}", c.name, c.argument, c.test_mode));
    Fixture f;
    // True means the name is one of the window's own screens, even when the argument is refused
    // and no ask is made; only the list of asks shows that.
    EXPECT_TRUE(app::ask_window_screen(f.a, c.name, c.argument, c.test_mode));
    EXPECT_EQ(f.a.slots->screen_asks, c.want ? std::vector{*c.want} : std::vector<ScreenAsk>{});
  }
  Fixture f;
  EXPECT_FALSE(app::ask_window_screen(f.a, "about", "", true)) << "a window of its own";

  // first.zip unfinished, then a finished set's parts 1 and 2, then last.bin.
  std::vector<std::uint64_t> ids;
  for (const char* name : {"first.zip", "set.part1.rar", "set.part2.rar", "last.bin"}) {
    ids.push_back(app::add_item(f.a, app::AddRequest{.address = url::Url::parse(std::string("https://a.example/") + name).value(),
                                                     .target = f.downloads / name}));
  }
  // Only the set's two parts are finished; first.zip and last.bin are not, which tells the choices
  // of "menu" and "context" apart below.
  for (const std::size_t i : {1, 2}) f.a.items[i].item.status = DownloadStatus::complete;
  const auto ask = [&](const char* name, const char* argument) {
    // Emptied first, so front() is the ask of this call, or there is none.
    f.a.slots->screen_asks.clear();
    EXPECT_TRUE(app::ask_window_screen(f.a, name, argument, false));
    return f.a.slots->screen_asks.empty() ? std::nullopt : std::optional(f.a.slots->screen_asks.front());
  };
  EXPECT_EQ(ask("menu", "1"), (ScreenAsk{.kind = Kind::menubar_menu, .menu = 1}));
  // With downloads in the list, a menu without a number is the row menu of the first download,
  // which is selected as well so that the menu acts on it.
  EXPECT_EQ(ask("menu", ""), (ScreenAsk{.kind = Kind::row_menu, .id = ids[0], .x = 240, .y = 150}));
  EXPECT_EQ(f.a.selection, app::Selection{ids[0]});
  EXPECT_EQ(ask("menu", "torrent"),
            (ScreenAsk{.kind = Kind::row_menu, .submenu = "torrent", .id = ids[0], .x = 240, .y = 150}));
  EXPECT_EQ(ask("context", ""), (ScreenAsk{.kind = Kind::row_menu, .id = ids[1], .x = 360, .y = 220}));
  EXPECT_EQ(f.a.selection, app::Selection{ids[1]}) << "the set's first part, not its last";
  // "all" selects every row and opens the menu at the top row as shown. The id is taken from
  // shown_row_ids because the shown order needn't be the order of adding.
  EXPECT_EQ(ask("context", "all"), (ScreenAsk{.kind = Kind::row_menu, .id = app::shown_row_ids(f.a).front(), .x = 360, .y = 220}));
  EXPECT_EQ(f.a.selection.size(), 4U);
  // Part 2 is still finished but doesn't begin the set, so no row qualifies and the last download
  // is taken although it is unfinished.
  f.a.items[1].item.status = DownloadStatus::stopped;
  EXPECT_EQ(ask("context", "")->id, ids[3]) << "no finished first part: the last download";

  // Through the intake, only with a window; the request brings the window forward first.
  f.a.slots->main_window_raise = false;
  f.a.slots->screen_asks.clear();
  ipc::LaunchRequest r;
  r.show = "minimized";
  app::intake_links(f.a, r, app::HandOffOrigin::own_command_line);
  EXPECT_TRUE(f.a.slots->main_window_raise);
  EXPECT_EQ(f.a.slots->screen_asks, std::vector{ScreenAsk{.kind = Kind::minimise}});
}

}  // namespace window_screens_test
}  // namespace intake_test
