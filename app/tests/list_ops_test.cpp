// The App's list operations: adding, views, Find, queue states, export and import.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <tuple>

#include "app/exchange/list_exchange.h"
#include "app/slots/window_slots.h"
#include "app/jobs/running_job.h"
#include "app/torrent/torrent_upkeep.h"
#include "debrid/transfer_job.h"
#include "extractq/extract_queue.h"
#include "app/list/list_ops.h"
#include "app/tests/test_env.h"
#include "texts/tests/texts_env.h"

namespace list_ops_test {

using store::DownloadStatus;

// Adds a row whose name serves both as the end of its address and as its file name, and returns
// its id. The tests below build their lists with it.
std::uint64_t add(app::App& a, const std::string& name, DownloadStatus status = DownloadStatus::queued,
                  ipc::LaunchRequest hand_off = {}) {
  const auto id = app::add_item(a, app::AddRequest{.address = url::Url::parse("https://a.example/" + name).value(),
                                                   .target = "/srv/dl/" + name,
                                                   .hand_off = std::move(hand_off),
                                                   .source = "by hand"});
  // The status is written straight into the row after adding, so a row can be "downloading" here
  // without a job, or "stopped" without being in user_stopped. Tests that need those set them
  // themselves.
  app::find_entry(a, id)->item.status = status;
  return id;
}

TEST(ListOps, AddItem) {
  zdtest::use_language("en");
  app::App a;
  // Ids are handed out from this counter: starting at 7, the two adds get 7 and 8 and leave it at
  // 9.
  a.next_id = 7;
  ipc::LaunchRequest h;
  h.size = 100;
  h.referer = "https://a.example/page";
  const auto first = app::add_item(a, app::AddRequest{.address = url::Url::parse("https://a.example/x.zip").value(),
                                                      .target = "/srv/dl/x.zip",
                                                      .category = settings::BuiltinCategory::compressed,
                                                      .description = "d",
                                                      .size = 100,
                                                      .login = std::pair<std::string, std::string>{"u", "p"},
                                                      .hand_off = h,
                                                      .source = "from the browser"});
  const auto second = add(a, "y.bin");
  EXPECT_EQ(first, 7U);
  EXPECT_EQ(second, 8U);
  EXPECT_EQ(a.next_id, 9U);
  EXPECT_TRUE(a.dirty);
  const auto& e = *app::find_entry(a, first);
  EXPECT_EQ(e.item.file_name, "x.zip");
  EXPECT_EQ(e.item.status, DownloadStatus::queued);
  ASSERT_EQ(e.item.log.size(), 1U);
  // The log line is made from the request's source: "from the browser" becomes "Added from the
  // browser".
  EXPECT_EQ(e.item.log[0].text, "Added from the browser");
  EXPECT_TRUE(e.item.direct);
  EXPECT_EQ(e.item.size, 100U);
  EXPECT_EQ(e.hand_off->referer, "https://a.example/page");
  EXPECT_EQ(e.login->first, "u");
  // The second row came through the plain helper, with no login and an empty hand-off, and is not
  // marked direct as the first is.
  EXPECT_FALSE(app::find_entry(a, second)->item.direct);
  EXPECT_EQ(app::find_entry(a, second)->item.log.size(), 1U);
}

// The rows of a loaded list stay where they are as new ones come in: moving every row to make
// room for one held a long list twice over for a moment.
TEST(ListOps, RowsAddedToALoadedListLeaveTheLoadedRowsInPlace) {
  // The number of rows added is a quarter of the loaded ones but at least 100: 100 for 0 and 3
  // loaded rows, 1250 for 5000. The list made by list_entries needs spare room for that many.
  for (const std::size_t loaded : {0, 3, 5000}) {
    SCOPED_TRACE(loaded);
    app::App a;
    std::vector<store::Item> items(loaded);
    // The loaded rows get ids 1 to `loaded`, so next_id has to start one above them or new rows
    // would repeat an id.
    for (std::size_t i = 0; i < loaded; ++i) items[i].id = i + 1;
    a.items = app::list_entries(std::move(items));
    a.next_id = loaded + 1;
    // The address of the first row tells whether the storage moved: growing past the reserved room
    // would put all rows at a new address.
    const app::ListEntry* first_row = a.items.data();
    for (std::size_t i = 0; i < std::max<std::size_t>(loaded / 4, 100); ++i) add(a, "new-" + std::to_string(i) + ".bin");
    // An empty list has no loaded row to keep in place, so only its final size is checked.
    if (loaded > 0) EXPECT_EQ(a.items.data(), first_row);
    EXPECT_EQ(a.items.size(), loaded + std::max<std::size_t>(loaded / 4, 100));
  }
}

TEST(ListOps, Views) {
  app::App a;
  const auto stopped = add(a, "s.bin", DownloadStatus::stopped);
  const auto failed = add(a, "f.bin", DownloadStatus::error);
  const auto done = add(a, "d.mp3", DownloadStatus::complete);
  app::find_entry(a, done)->item.category = settings::BuiltinCategory::music;
  const auto mine = add(a, "m.bin");
  app::find_entry(a, mine)->item.category = settings::CustomCategoryId{3};
  // Membership of a queue is kept in the queue's own list of ids, not in the row, so this puts
  // only the failed row into queue 0.
  a.queues = {store::Queue{.name = "Main download queue", .items = {failed}}};
  using K = settings::View::Kind;
  // The ids are expected in list order. The unfinished view without a category takes in rows of
  // any category, so the custom one is there too. Queue index 1 is past the end of the one-queue
  // list and has to give no rows.
  const std::tuple<const char*, settings::View, std::vector<std::uint64_t>> cases[] = {
      {"all", {}, {stopped, failed, done, mine}},
      {"unfinished without category", {.kind = K::unfinished}, {stopped, failed, mine}},
      {"finished of music", {.kind = K::finished, .category = settings::BuiltinCategory::music}, {done}},
      {"custom category", {.kind = K::cat, .category = settings::CustomCategoryId{3}}, {mine}},
      {"other custom category", {.kind = K::cat, .category = settings::CustomCategoryId{4}}, {}},
      {"queue", {.kind = K::queue, .queue = 0}, {failed}},
      {"deleted queue", {.kind = K::queue, .queue = 1}, {}},
  };
  for (const auto& [name, view, want] : cases) {
    SCOPED_TRACE(name);
    a.view = view;
    EXPECT_EQ(app::shown_row_ids(a), want);
  }
}

TEST(ListOps, Find) {
  zdtest::use_language("en");
  app::App a;
  const auto one = add(a, "report-a.pdf", DownloadStatus::complete);
  const auto two = add(a, "other.bin", DownloadStatus::complete);
  const auto three = add(a, "report-b.pdf", DownloadStatus::stopped);

  // The search starts after the selected row: the first row matches "report" as well, yet the
  // third is the one found. scroll_to_row is a position in the view, so the third row gives 2,
  // whatever its id.
  app::select_only(a, one);
  app::find(a, {.text = "report"});
  EXPECT_EQ(a.selection, app::Selection{three});
  EXPECT_EQ(a.scroll_to_row, 2U);

  app::select_only(a, two);
  app::find(a, {.text = "other"});  // the focused row is the only match: found last
  EXPECT_EQ(a.selection, app::Selection{two});
  EXPECT_FALSE(a.slots->notice);

  // The stopped report-b.pdf is not in the finished view. Find has to look past the view and
  // switch to the one with all rows, or the row it selects would not be visible. Selection and
  // cursor are cleared so that the earlier search has no say in where this one starts.
  a.view = settings::View{.kind = settings::View::Kind::finished};
  a.selection.clear();
  a.selection_cursor.reset();
  app::find(a, {.text = "report-b"});
  EXPECT_EQ(a.view.kind, settings::View::Kind::all);
  EXPECT_EQ(a.selection, app::Selection{three});

  // Blanks around the text are cut off, which leaves nothing here. An empty text would be
  // contained in every name, so it has to be refused instead of matching the next row.
  app::find(a, {.text = "  \t "});
  ASSERT_TRUE(a.slots->notice);
  EXPECT_EQ(a.slots->notice->title, "Find file");
  EXPECT_EQ(a.slots->notice->text, "Cannot find \"\"");
  app::find(a, {.text = " nowhere "});
  EXPECT_EQ(a.slots->notice->text, "Cannot find \"nowhere\"");
}

// find_entry gives the row holding the id whatever happened to the list since the last lookup:
// rows appended, removed, moved, or given another id in place; nothing for an id no row holds.
TEST(ListOps, FindEntryFollowsTheRowsAsTheyChange) {
  app::App a;
  for (int i = 0; i < 40; ++i) (void)add(a, "f" + std::to_string(i) + ".bin");
  // Looks up every row by its id and compares addresses, so a lookup that lands on a copy or a
  // neighbour fails. Asking for all rows after each change also means that a position remembered
  // from the previous round is put to the test in the next.
  const auto check = [&](const char* after) {
    SCOPED_TRACE(after);
    for (const app::ListEntry& entry : a.items) {
      const app::ListEntry* found = app::find_entry(a, entry.item.id);
      // An ASSERT inside a lambda leaves only the lambda, so after a failure here the later
      // changes are still tried.
      ASSERT_EQ(found, &entry) << entry.item.id;
    }
    EXPECT_EQ(app::find_entry(a, 5000), nullptr);
  };
  check("added");
  std::ranges::reverse(a.items);
  check("reversed");
  // Removes positions 3 to 9, so the rows behind them move up by seven and 33 remain.
  a.items.erase(a.items.begin() + 3, a.items.begin() + 10);
  check("seven removed from the middle");
  const std::uint64_t old_id = a.items[4].item.id;
  // 4000 is far above the ids handed out to these 40 rows and differs from the 5000 that must stay
  // unknown. The list keeps its size and order, so nothing but the row itself shows that its id
  // changed.
  a.items[4].item.id = 4000;
  check("an id changed in place");
  EXPECT_EQ(app::find_entry(a, old_id), nullptr);
  (void)add(a, "late.bin");
  std::swap(a.items.front(), a.items.back());
  check("one added and swapped with the first");
  // The id 4000 was in the list until now, so a remembered position for it would point at a row
  // that no longer exists.
  a.items.clear();
  EXPECT_EQ(app::find_entry(a, 4000), nullptr);
  (void)add(a, "again.bin");
  check("emptied and filled again");
}

TEST(ListOps, QueueItemState) {
  app::App a;
  // One moment is taken for the whole test and passed in, so the failure times below can be
  // compared exactly.
  const auto now = std::chrono::system_clock::now();
  const auto queued = add(a, "q");
  const auto held = add(a, "h", DownloadStatus::stopped);
  const auto stopped = add(a, "s", DownloadStatus::stopped);
  const auto failed = add(a, "f", DownloadStatus::error);
  const auto marked = add(a, "m", DownloadStatus::error);
  // Both stopped rows have the same stored status; being in user_stopped is what makes one held
  // while the other still waits for its turn.
  a.user_stopped.insert(held);
  a.retry_marks[marked] = app::RetryMark{.last_failure = now - std::chrono::seconds(5), .count = 2};
  using K = store::QueueItemState::Kind;
  auto state = [&](std::uint64_t id) { return app::queue_item_state(a, app::find_entry(a, id)->item, now); };
  EXPECT_EQ(state(queued).kind, K::waiting);
  EXPECT_EQ(state(held).kind, K::held);
  EXPECT_EQ(state(stopped).kind, K::waiting);
  EXPECT_EQ(state(failed).kind, K::failed);
  EXPECT_EQ(state(failed).tries, 0U);
  // A failed row without a retry mark counts zero tries and a last failure 30 seconds before
  // `now`; with a mark, its own count and time are used.
  EXPECT_EQ(state(failed).last_failure, now - std::chrono::seconds(30));
  EXPECT_EQ(state(marked).tries, 2U);
  EXPECT_EQ(state(marked).last_failure, now - std::chrono::seconds(5));
}

// What the list's status column shows beyond the stored state: an archive being extracted, a
// debrid transfer while the service fetches it, a torrent whose data is checked (running or not).
TEST(ListOps, RowStatusesFollowExtractionDebridTransfersAndTorrentChecks) {
  zdtest::use_language("en");
  app::App a;
  // The gate is declared after `a` and so destroyed before it, while the queue's run hook refers
  // to it. The queue therefore has to be gone before the test's end.
  std::mutex gate_lock;
  std::condition_variable gate_changed;
  bool open = false;
  a.extract_queue = std::make_unique<extractq::ExtractQueue>(extractq::QueueHooks{
      .push_log = [](const std::vector<std::uint64_t>&, std::string) {},
      .referrer_of = {},
      .repaint = {},
      .mark_origin = {},
      .run = [&](const extractq::ExtractJob&, std::shared_ptr<const std::atomic<bool>>,
                 const extractq::OriginMarker&) -> extract::Result<extract::ExtractOutcome> {
        // Holds the extraction open until the test lets it go, so the archive's row is still being
        // extracted when the statuses are read. The condition is checked before sleeping, so
        // opening the gate early does no harm.
        std::unique_lock lock(gate_lock);
        gate_changed.wait(lock, [&] { return open; });
        return extract::ExtractOutcome{.folder = "/srv/dl", .files = 1};
      },
      .trash = [](const std::vector<std::filesystem::path>&) { return true; },
  });
  const auto archive = add(a, "a.zip", DownloadStatus::complete);
  const auto other = add(a, "b.zip", DownloadStatus::complete);
  std::vector<store::Item> items;
  for (const auto& e : a.items) items.push_back(e.item);
  ASSERT_TRUE(a.extract_queue->queue_archive(app::find_entry(a, archive)->item, items, a.settings, true));
  // step returns although the gate is closed, because the hook waits on the queue's worker and not
  // on this thread.
  ASSERT_TRUE(a.extract_queue->step());

  const auto debrid = add(a, "magnet.bin", DownloadStatus::downloading);
  // The test keeps its own pointer to the transfer, so the stage it resets further down is the one
  // the row's job sees.
  auto transfer = std::make_shared<debrid_torrents::TransferJob>();
  transfer->shared = std::make_shared<debrid_torrents::TransferShared>();
  transfer->shared->service_name = "Debrid Example";
  transfer->shared->stage = debrid::TransferProgress{.text = "downloading", .fraction_known = true, .fraction = 0.25F};
  app::find_entry(a, debrid)->job = app::JobSlot{.job = std::make_shared<app::RunningJob>(transfer)};

  const std::string hash(40, 'b');
  const auto checked = add(a, "t.iso", DownloadStatus::downloading);
  // This pointer is used only until the next add, which may move the rows; later rows are looked
  // up again by id.
  auto* running = app::find_entry(a, checked);
  running->item.torrent = store::TorrentSpec{.hash = hash};
  // A slot without a job object in it is enough for the row to count as running.
  running->job = app::JobSlot{};
  auto progress = std::make_shared<download::DownloadProgress>();
  // For a running torrent the percentage comes from its progress: 40 of 100 bytes while verifying
  // gives "Checking 40%".
  progress->stage = download::DownloadStage::Verifying;
  progress->downloaded = 40;
  progress->size = 100;
  running->progress = progress;

  const std::string idle_hash(40, 'c');
  const auto idle = add(a, "u.iso", DownloadStatus::stopped);
  app::find_entry(a, idle)->item.torrent = store::TorrentSpec{.hash = idle_hash};
  a.torrent_upkeep = std::make_shared<torrents::Upkeep>();
  // A torrent that is not running has no progress; its check is found by hash, as the done and
  // total amounts, so 30 of 100 gives "Checking 30%". The two torrents have different hashes, so
  // this entry cannot reach the running one.
  a.torrent_upkeep->disk_checks[idle_hash] = {30, 100};

  const auto status = [&](std::uint64_t id) { return app::list_row_texts(a, {}, *app::find_entry(a, id)).status; };
  EXPECT_EQ(status(archive), "Extracting...");
  EXPECT_EQ(status(other), "Complete");
  EXPECT_EQ(status(debrid), "25.00% at Debrid Example");
  EXPECT_EQ(status(checked), "Checking 40%");
  EXPECT_EQ(status(idle), "Checking 30%");

  // A download whose connections wait to try again, none receiving, says it retries and why.
  const auto retrying = add(a, "r.bin", DownloadStatus::downloading);
  auto* waiting = app::find_entry(a, retrying);
  waiting->job = app::JobSlot{};
  auto connections = std::make_shared<download::DownloadProgress>();
  const download::DownloadError refused = download::DownloadError::Http{std::make_shared<const download::ClientError>(
      download::ClientError{.stage = download::ClientError::Stage::Connect, .proxy = "127.0.0.1:1"})};
  // One connection is still connecting and one waits to retry. That counts as retrying, since
  // neither receives data; as soon as the first one receives, the text has to go.
  connections->connections = {{.state = {download::ConnectionState::Connecting{}}, .number = 1},
                              {.state = {download::ConnectionState::Retrying{refused}}, .number = 0}};
  waiting->progress = connections;
  EXPECT_EQ(status(retrying), "Retrying: cannot connect to the proxy 127.0.0.1:1");
  connections->connections[0].state.value = download::ConnectionState::Receiving{};
  EXPECT_EQ(status(retrying).find("Retrying"), std::string::npos) << status(retrying);

  transfer->shared->stage.reset();  // the service has the files: the download's own progress shows
  // The row was given a job but no progress, so without the transfer's stage there is nothing left
  // to show.
  EXPECT_EQ(status(debrid), "");
  a.torrent_upkeep->disk_checks.clear();
  EXPECT_EQ(status(idle), "Stopped");
  {
    // The flag is set under the lock, so the worker cannot miss the wake-up between checking the
    // flag and going to sleep.
    const std::lock_guard lock(gate_lock);
    open = true;
  }
  gate_changed.notify_all();
  a.extract_queue.reset();  // waits for its worker while the gate still exists
}

TEST(ListOps, StopAllAndTargets) {
  app::App a;
  const auto idle = add(a, "idle");
  const auto running = add(a, "run", DownloadStatus::downloading);
  // The slot, not the stored status, marks this row as running. stop_all records only such rows in
  // user_stopped, so the idle one is left out.
  app::find_entry(a, running)->job = app::JobSlot{};
  app::stop_all(a);
  EXPECT_EQ(a.user_stopped, std::set<std::uint64_t>{running});
  EXPECT_TRUE(app::find_entry(a, running)->job);  // until the poll sees the job end

  a.selection = {idle, running};
  // An action on a row inside the selection goes to all selected rows; on a row outside it, to
  // that row alone, and the selection stays as it was.
  EXPECT_EQ(app::action_targets(a, true, running), (std::vector<std::uint64_t>{idle, running}));
  EXPECT_EQ(app::action_targets(a, true, 99), std::vector<std::uint64_t>{99});
  EXPECT_EQ(a.selection.size(), 2U);
}

TEST(ListOps, OpenProperties) {
  app::App a;
  const auto id = add(a, "p.bin");
  // No row has the id 99, so no window may open. Opening the same row twice keeps one window and
  // asks for it to be raised.
  app::open_properties(a, 99);
  EXPECT_TRUE(a.slots->properties_windows.empty());
  app::open_properties(a, id);
  app::open_properties(a, id);
  ASSERT_EQ(a.slots->properties_windows.size(), 1U);
  EXPECT_TRUE(a.slots->properties_windows[0].raise);
}

TEST(ListOps, RunningStatusText) {
  zdtest::use_language("en");
  app::App a;
  add(a, "x");
  EXPECT_EQ(app::running_status_text(a), std::nullopt);
  // The row keeps its stored status "queued", so the count goes by the job slot. The speed is in
  // bytes per second: 1024 is shown as 1.000 KB/sec.
  app::find_entry(a, add(a, "y"))->job = app::JobSlot{.speed = 1024};
  EXPECT_EQ(app::running_status_text(a), "1 downloading, 1.000 KB/sec");
}

// Read in binary so that the \r\n line ends are compared as written. A file that cannot be opened
// reads as empty.
std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ListOps, ExportAndImport) {
  zdtest::use_language("en");
  const auto folder = zdtest::root() / "app-exchange";
  std::filesystem::create_directories(folder);
  app::App a;
  ipc::LaunchRequest browser;
  browser.referer = "https://a.example/page";
  browser.cookies = "sid=1";
  browser.user_agent = "B/1";
  add(a, "one.zip", DownloadStatus::complete, browser);
  add(a, "two.zip");
  // The finished view hides two.zip, yet both rows are expected in the exported files.
  a.view = settings::View{.kind = settings::View::Kind::finished};  // the view does not matter

  // With true, each download is a block between < and >, and the lines for referer, cookie and
  // user agent appear only where the row has them. With false, only the addresses are written, one
  // per line.
  app::export_list_pick(a, folder / "downloads.vu2", true);
  EXPECT_EQ(read_file(folder / "downloads.vu2"),
            "<\r\nhttps://a.example/one.zip\r\nreferer: https://a.example/page\r\ncookie: sid=1\r\nUser-Agent: B/1\r\n>\r\n"
            "<\r\nhttps://a.example/two.zip\r\n>\r\n");
  app::export_list_pick(a, folder / "downloads.txt", false);
  EXPECT_EQ(read_file(folder / "downloads.txt"), "https://a.example/one.zip\r\nhttps://a.example/two.zip\r\n");
  EXPECT_FALSE(a.slots->notice);

  app::import_list_pick(a, folder / "downloads.vu2");
  ASSERT_TRUE(a.slots->grabber);
  EXPECT_EQ(a.slots->grabber->source, "downloads.vu2");
  ASSERT_EQ(a.slots->grabber->links.size(), 2U);
  // The cookie went out through the export and comes back with the link, so the import reads the
  // blocks and not just the addresses.
  EXPECT_EQ(a.slots->grabber->links[0].record.cookie, "sid=1");
  // Both are downloads of the list already: marked so, unchecked.
  EXPECT_TRUE(a.slots->grabber->links[0].listed);
  EXPECT_FALSE(a.slots->grabber->links[0].checked);
  EXPECT_EQ(a.items.size(), 2U);  // nothing is added to the list directly

  // The folder is missing, so the file cannot be created, and the failure has to reach the user as
  // a notice.
  app::export_list_pick(a, folder / "no-such-folder" / "x.txt", false);
  ASSERT_TRUE(a.slots->notice);
  EXPECT_EQ(a.slots->notice->title, "Export");
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // import reads it.
  std::ofstream(folder / "empty.csv") << "name,size\nfoo,1\n";
  app::import_list_pick(a, folder / "empty.csv");
  // The notice of the failed export is still in the slot, so the title shows that the import put
  // its own in its place.
  EXPECT_EQ(a.slots->notice->title, "Import");
  EXPECT_EQ(a.slots->notice->text, "No web addresses were found in empty.csv.");
}

}  // namespace list_ops_test
