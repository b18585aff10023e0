// Downloads handed over between saves: their batch files bring them back after a crash, a save
// that holds them removes them, and a batch written after the copy was taken survives that save.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "store/added_journal.h"
#include "store/saver.h"
#include "store/store_file.h"
#include "store/tests/store_test_env.h"

namespace fs = std::filesystem;

namespace added_batches {

std::vector<store::RowRef> batch_rows(const std::vector<store::Item>& items) {
  std::vector<store::RowRef> rows;
  for (const auto& item : items) rows.push_back({&item, false});
  return rows;
}

std::size_t batch_files(const fs::path& folder) {
  return static_cast<std::size_t>(std::ranges::count_if(fs::directory_iterator(folder), [](const auto& entry) {
    return entry.path().filename().string().starts_with("downloads.added-");
  }));
}

std::vector<std::uint64_t> ids_of(const std::vector<store::Item>& items) {
  std::vector<std::uint64_t> ids;
  for (const auto& item : items) ids.push_back(item.id);
  return ids;
}

}  // namespace added_batches


TEST(AddedBatches, ComeBackAfterACrashAndGoWithTheSaveThatHoldsThem) {
  const auto where = store::downloads_path();
  ASSERT_TRUE(where.has_value());
  const fs::path path = *where;
  const fs::path folder = path.parent_path();
  fs::create_directories(folder);
  for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
  store::ListFile list = zdtest::sample_list();
  list.queues.push_back(store::Queue{.name = "night"});
  ASSERT_TRUE(store::save_now(list.next_id, added_batches::batch_rows(list.items), list.columns, list.settings, list.queues).has_value());

  // Two hand-overs after the save: one joins the queue; the second names an id the list holds
  // already (written twice by a retry), which is not added a second time.
  store::AddedBatch first{.items = {zdtest::sample_item(500)}, .queues = {{"night", {500}}}};
  store::AddedBatch second{.items = {zdtest::sample_item(501), list.items.front()}};
  second.items[0].file_name = "second.bin";
  // Hand-overs between two list copies share one file, a batch per line.
  const auto first_number = store::write_added_batch(path, first);
  ASSERT_TRUE(first_number.has_value());
  EXPECT_EQ(store::write_added_batch(path, second), first_number);
  EXPECT_EQ(added_batches::batch_files(folder), 1u);
  const fs::path shared = folder / ("downloads.added-" + std::to_string(*first_number) + ".json");
  EXPECT_EQ(fs::status(shared).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  // A batch cut short by the crash never had its sender told "ok": skipped, alone in its file or
  // after the whole batches of its file.
  store::AddedBatch torn{.items = {zdtest::sample_item(502)}};
  ASSERT_TRUE(store::write_added_batch(path, torn).has_value());
  const auto whole_size = fs::file_size(shared);
  fs::resize_file(shared, whole_size - 20);
  std::ofstream(folder / "downloads.added-3.json") << "{\"items\":[{";

  // The crash: nothing saved the list since; loading adds the rows back, with their queue place.
  const store::LoadedList loaded = store::load_downloads_from(path);
  auto ids = added_batches::ids_of(list.items);
  ids.push_back(500);
  ids.push_back(501);
  EXPECT_EQ(added_batches::ids_of(loaded.items), ids);
  EXPECT_EQ(loaded.items.back().file_name, "second.bin");
  EXPECT_GT(loaded.next_id, 501u);
  const auto queue = std::ranges::find(loaded.queues, std::string("night"), &store::Queue::name);
  ASSERT_NE(queue, loaded.queues.end());
  EXPECT_EQ(queue->items, std::vector<std::uint64_t>{500});

  // The saver takes a copy holding everything so far (also the batch left by the "previous run");
  // a batch written after the copy was taken must outlive that save.
  auto slot = store::start_saver();
  const std::vector<store::RowRef> rows = added_batches::batch_rows(loaded.items);
  ASSERT_TRUE(store::request_save(*slot, loaded.next_id, rows, loaded.columns, loaded.settings, loaded.queues));
  store::AddedBatch later{.items = {zdtest::sample_item(600)}};
  const auto later_number = store::write_added_batch(path, later);
  ASSERT_TRUE(later_number.has_value());
  EXPECT_GT(*later_number, 3u) << "numbers go on after the batches a previous run left";
  store::wait_saver_idle(*slot);
  // The save may have run before or after the later batch was written; either way it removes
  // only what its copy holds.
  EXPECT_TRUE(fs::exists(folder / ("downloads.added-" + std::to_string(*later_number) + ".json")));
  EXPECT_FALSE(fs::exists(folder / "downloads.added-3.json"));
  const store::LoadedList again = store::load_downloads_from(path);
  EXPECT_EQ(again.items.size(), loaded.items.size() + 1);
  EXPECT_EQ(again.items.back().id, 600u);

  // A save of a copy taken now removes them all.
  const std::vector<store::RowRef> all = added_batches::batch_rows(again.items);
  ASSERT_TRUE(store::request_save(*slot, again.next_id, all, again.columns, again.settings, again.queues));
  store::wait_saver_idle(*slot);
  EXPECT_EQ(added_batches::batch_files(folder), 0u);
  EXPECT_EQ(store::load_downloads_from(path).items.size(), again.items.size());
}
