// Downloads handed over between saves: their batch files bring them back after a crash, a save
// that holds them removes them, and a batch written after the copy was taken survives that save.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <fstream>
#include <iterator>
#include <limits>

#include "core/json_value.h"
#include "settings/settings_json.h"
#include "store/added_journal.h"
#include "store/list_json.h"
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

// The batch files a load reads (not those set aside as damaged).
std::size_t batch_files(const fs::path& folder) {
  return static_cast<std::size_t>(std::ranges::count_if(fs::directory_iterator(folder), [](const auto& entry) {
    const std::string name = entry.path().filename().string();
    return name.starts_with("downloads.added-") && name.ends_with(".json");
  }));
}

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The list file's path, its folder made and emptied of what earlier tests left there.
std::optional<fs::path> empty_list_folder() {
  auto path = store::downloads_path();
  if (!path) return std::nullopt;
  const fs::path folder = path->parent_path();
  fs::create_directories(folder);
  for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
  return path;
}

std::vector<std::uint64_t> ids_of(const std::vector<store::Item>& items) {
  std::vector<std::uint64_t> ids;
  for (const auto& item : items) ids.push_back(item.id);
  return ids;
}

}  // namespace added_batches


TEST(AddedBatches, ComeBackAfterACrashAndGoWithTheSaveThatHoldsThem) {
  const auto where = added_batches::empty_list_folder();
  ASSERT_TRUE(where.has_value());
  const fs::path path = *where;
  const fs::path folder = path.parent_path();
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
  // A batch cut short by the crash never had its sender told "ok": not added, alone in its file or
  // after the whole batches of its file (whose files are set aside as damaged, see below).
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

// A batch file with text that does not read (a line damaged between two good batches, a file that
// is all damage) gives back the batches that read and is set aside under a name of its own, kept
// through the saves that remove the batch files they hold; a good file beside it goes as before.
TEST(AddedBatches, ADamagedBatchFileIsSetAsideAndItsGoodBatchesKept) {
  const auto where = added_batches::empty_list_folder();
  ASSERT_TRUE(where.has_value());
  const fs::path path = *where;
  const fs::path folder = path.parent_path();
  store::ListFile list = zdtest::sample_list();
  ASSERT_TRUE(store::save_now(list.next_id, added_batches::batch_rows(list.items), list.columns, list.settings, list.queues).has_value());

  const auto line_of = [](std::uint64_t id) {
    std::string line = "{\"items\":[";
    store::append_item_line(line, zdtest::sample_item(id));
    return line + "],\"queues\":[]}\n";
  };
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::uint64_t> kept;
  };
  const Case cases[] = {
      {"a damaged line between good ones", line_of(700) + "{\"items\":[{\"id\":\"x\"\n" + line_of(701), {700, 701}},
      {"a line whose row does not read", line_of(710) + "{\"items\":[{\"id\":\"not a number\"}]}\n", {710}},
      {"nothing but damage", std::string("\x01\x02 not json at all\n"), {}},
  };
  std::uint64_t number = 40;
  std::vector<std::uint64_t> expected = added_batches::ids_of(list.items);
  std::vector<std::pair<fs::path, std::string>> damaged;
  for (const Case& c : cases) {
    const fs::path file = folder / ("downloads.added-" + std::to_string(number++) + ".json");
    std::ofstream(file, std::ios::binary) << c.text;
    damaged.emplace_back(file, c.text);
    expected.insert(expected.end(), c.kept.begin(), c.kept.end());
  }
  // A damaged file of that number set aside by an earlier start is not written over.
  const fs::path earlier = folder / "downloads.added-40.json.damaged";
  std::ofstream(earlier) << "earlier";
  std::ofstream(folder / ("downloads.added-" + std::to_string(number) + ".json"), std::ios::binary) << line_of(720);
  expected.push_back(720);

  const store::LoadedList loaded = store::load_downloads_from(path);
  EXPECT_EQ(added_batches::ids_of(loaded.items), expected);
  for (std::size_t i = 0; i < damaged.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const auto& [file, text] = damaged[i];
    EXPECT_FALSE(fs::exists(file));
    fs::path aside = file;
    aside += i == 0 ? ".1.damaged" : ".damaged";
    EXPECT_EQ(added_batches::file_text(aside), text);
  }
  EXPECT_EQ(added_batches::file_text(earlier), "earlier");

  // The save of the list that holds them removes the good batch file; the damaged ones stay.
  auto slot = store::start_saver();
  const std::vector<store::RowRef> rows = added_batches::batch_rows(loaded.items);
  ASSERT_TRUE(store::request_save(*slot, loaded.next_id, rows, loaded.columns, loaded.settings, loaded.queues));
  store::wait_saver_idle(*slot);
  EXPECT_EQ(added_batches::batch_files(folder), 0u);
  for (const auto& [file, text] : damaged) {
    fs::path aside = file;
    aside += file == damaged.front().first ? ".1.damaged" : ".damaged";
    EXPECT_TRUE(fs::exists(aside)) << aside;
  }
  EXPECT_EQ(store::load_downloads_from(path).items.size(), loaded.items.size());
}

// The journal's line is written straight from the records: byte for byte the text of the batch's
// value tree on one line, for items with every kind of field, texts that need escapes, non-ASCII
// and bytes that are not UTF-8, and numbers at their ends; and it reads back to the same batch.
TEST(AddedBatches, TheJournalLineIsTheValueTreesTextByteForByte) {
  const store::ListFile sample = zdtest::sample_list();
  std::vector<store::Item> items = sample.items;  // plain, every optional part, video and gallery, torrent
  std::ranges::move(zdtest::odd_items(), std::back_inserter(items));
  for (const store::Item& item : items) {
    SCOPED_TRACE("item " + std::to_string(item.id));
    std::string line = "before ";
    store::append_item_line(line, item);
    EXPECT_EQ(line, "before " + settings::one_line_text(store::item_value(item)));
  }

  // Whole batches in the journal's file: each line the tree's text, and read back the same rows.
  const auto where = store::downloads_path();
  ASSERT_TRUE(where.has_value());
  const fs::path folder = where->parent_path() / "journal-lines";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path path = folder / "downloads.json";
  const std::vector<store::AddedBatch> batches = {
      {.items = items, .queues = {{"Main download queue", {1, 2}}, {"night \"é\" \\", {}}, {"日本", {3}}}},
      {.items = {items.front()}, .queues = {}},
  };
  std::string want;
  for (const auto& batch : batches) {
    std::vector<json::Value> rows, queues;
    for (const auto& item : batch.items) rows.push_back(store::item_value(item));
    for (const auto& [name, ids] : batch.queues) {
      std::vector<json::Value> numbers;
      for (const auto id : ids) numbers.push_back(json::Value::number(std::to_string(id), {}));
      queues.push_back(json::Value::object({json::Member{.key = "name", .value = json::Value::string(name, {})},
                                            json::Member{.key = "ids", .value = json::Value::array(std::move(numbers), {})}},
                                           {}));
    }
    want += settings::one_line_text(json::Value::object(
                {json::Member{.key = "items", .value = json::Value::array(std::move(rows), {})},
                 json::Member{.key = "queues", .value = json::Value::array(std::move(queues), {})}},
                {})) +
            "\n";
    ASSERT_TRUE(store::write_added_batch(path, batch).has_value());
  }
  const auto number = store::newest_added_batch(path);
  std::ifstream file(folder / ("downloads.added-" + std::to_string(number) + ".json"), std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, want);
  store::ListFile back;
  store::add_back_batches(path, back);
  EXPECT_EQ(back.items.size(), items.size());
  fs::remove_all(folder);
}
