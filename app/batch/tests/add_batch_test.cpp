// An accepted batch added to the list: each file in its category's folder under a name no file
// there (part and state files included) and no download of the list uses, and no two of the
// series alike; the login and the log line; the main download queue.
#include <gtest/gtest.h>

#include <fstream>

#include "app/batch/add_batch.h"
#include "app/slots/window_slots.h"
#include "app/list/list_ops.h"
#include "app/queues/queue_pick.h"
#include "texts/tests/texts_env.h"
#include "store/category_model.h"
#include "testing/temp_folder.h"

#include <fmt/format.h>

namespace {

namespace fs = std::filesystem;

url::Url address(const std::string& text) { return url::Url::parse(text).value(); }

// In English, downloading into `folder`, one queue.
void prepare(app::App& a, const fs::path& folder) {
  zdtest::use_language("en");
  a.default_folder = folder;
  a.queues = {store::Queue{.name = "Main download queue"}};
}

TEST(AddBatch, FreeNamesAgainstTheFolderTheListAndTheSeries) {
  fixture::TempFolder base("add-batch");
  app::App a;
  prepare(a, base.path());
  a.settings.queue_panel_batch = false;  // no picker: into the first queue
  const fs::path general = model::category_folder_with_edits(model::category_for_file("a.jpg"), base.path(), {});
  const fs::path compressed = model::category_folder_with_edits(model::category_for_file("a.zip"), base.path(), {});
  fs::create_directories(general);
  std::ofstream(general / "IMG2.JPG") << "another case";   // names compare without case
  std::ofstream(general / "img3.jpg.vorq.part") << "part";  // an unfinished download's part file
  const auto listed = app::add_item(a, {.address = address("http://other.example/img4.jpg"), .target = general / "img4.jpg"});

  const std::vector<url::Url> series{address("http://files.example/img1.jpg"), address("http://files.example/img2.jpg"),
                                     address("http://files.example/img3.jpg"), address("http://files.example/img4.jpg"),
                                     address("http://files.example/get/pack.zip?part=1"),
                                     address("http://files.example/get/pack.zip?part=2")};
  const auto ids = app::add_batch_downloads(a, series, std::pair<std::string, std::string>{"reader", "pw"});
  ASSERT_EQ(ids.size(), series.size());
  const std::vector<fs::path> want{general / "img1.jpg",        general / "img2 (1).jpg",   general / "img3 (1).jpg",
                                   general / "img4 (1).jpg",    compressed / "pack.zip", compressed / "pack (1).zip"};
  for (std::size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(i);
    const app::ListEntry* e = app::find_entry(a, ids[i]);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->item.dest, want[i]);
    EXPECT_EQ(e->item.url, series[i]);
    EXPECT_EQ(e->login, (std::pair<std::string, std::string>{"reader", "pw"}));
    ASSERT_FALSE(e->item.log.empty());
    EXPECT_EQ(e->item.log.front().text, "Added by batch download");
    EXPECT_EQ(e->item.status, store::DownloadStatus::queued);
  }
  EXPECT_EQ(app::find_entry(a, ids[4])->item.category, model::category_for_file("pack.zip"));
  EXPECT_EQ(a.queues.front().items, ids) << "the main download queue, in order";
  EXPECT_TRUE(a.dirty);
  EXPECT_EQ(app::find_entry(a, listed)->item.dest, general / "img4.jpg");
}

}  // namespace

namespace {

// The largest series the dialog makes is added at once, each under its own name.
TEST(AddBatch, TheLargestSeries) {
  fixture::TempFolder base("add-batch-large");
  app::App a;
  prepare(a, base.path());
  std::vector<url::Url> series;
  for (int n = 0; n < 100'000; ++n) series.push_back(address(fmt::format("http://files.example/f{}.bin", n)));
  const auto ids = app::add_batch_downloads(a, series, std::nullopt);
  ASSERT_EQ(ids.size(), 100'000U);
  EXPECT_EQ(a.items.back().item.file_name, "f99999.bin");
  // The "Download later" picker holds them; its OK puts them into the chosen queue.
  ASSERT_TRUE(a.slots->queue_pick);
  EXPECT_EQ(a.slots->queue_pick->ids, ids);
  EXPECT_TRUE(a.queues.front().items.empty());
  app::answer_queue_pick(a, 0, false);
  EXPECT_EQ(a.queues.front().items, ids);
}

// The batch's downloads go where the setting for batches says: through the picker into the
// queue chosen there, or into the first queue; the setting for single downloads plays no part.
TEST(AddBatch, IntoThePickedQueueOrTheFirst) {
  zdtest::use_language("en");
  fixture::TempFolder base("add-batch-queue");
  const std::vector<url::Url> series{address("http://files.example/a.bin"), address("http://files.example/b.bin")};
  for (const bool ask : {true, false}) {
    SCOPED_TRACE(ask);
    app::App a;
    a.default_folder = base.path();
    a.queues = {store::Queue{.name = "Main download queue"}, store::Queue{.name = "Synchronization queue"},
                store::Queue{.name = "Night"}};
    a.queue_running.assign(3, false);
    a.settings.queue_panel_batch = ask;
    a.settings.queue_panel_later = !ask;
    const auto ids = app::add_batch_downloads(a, series, std::nullopt);
    EXPECT_EQ(a.slots->queue_pick.has_value(), ask);
    if (ask) app::answer_queue_pick(a, 2, false);
    EXPECT_EQ(a.queues[ask ? 2 : 0].items, ids);
    EXPECT_TRUE(a.queues[ask ? 0 : 2].items.empty());
  }
}

}  // namespace
