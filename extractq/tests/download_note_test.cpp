// The extraction note in a download's log: first id only, dropped when gone, the 50-entry cap.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "extractq/download_note.h"

namespace {

using std::chrono::system_clock;

// Entry i has time i and text "old i", so a test can tell from the oldest and newest entry whether
// something was dropped or added.
store::Item item_with_log(std::uint64_t id, std::size_t entries) {
  store::Item item;
  item.id = id;
  for (std::size_t i = 0; i < entries; ++i) item.log.push_back({static_cast<std::int64_t>(i), "old " + std::to_string(i)});
  return item;
}

}  // namespace

// Each case starts from a full log of 50 entries for download 1 and a short one of 3 for download
// 2. A note on download 1 pushes out "old 0" and leaves "old 1" in front; one on download 2 just
// makes 4.
TEST(DownloadNote, GoesToTheFirstDownloadOrIsDropped) {
  // The extra 900 ms must be cut off, not rounded up: the entry's time is 1'700'000'000 whole
  // seconds.
  const auto at = system_clock::time_point{std::chrono::milliseconds(1'700'000'000'900)};
  struct Case {
    const char* name;
    std::vector<std::uint64_t> ids;
    system_clock::time_point now;
    bool noted;
    std::size_t log_of_1, log_of_2;  // entries afterwards
    std::int64_t last_time;           // of download 1's newest entry
    const char* first_text;           // download 1's oldest entry afterwards
  };
  // With ids {7, 1} the note is dropped although download 1 is still listed: there is no falling
  // back to a later id. A clock at -5 seconds is stored as 0.
  const Case cases[] = {
      {"first id named", {1, 2}, at, true, 50, 3, 1'700'000'000, "old 1"},
      {"only the first id counts", {2, 1}, at, true, 50, 4, 49, "old 0"},
      {"removed meanwhile", {7, 1}, at, false, 50, 3, 49, "old 0"},
      {"no ids", {}, at, false, 50, 3, 49, "old 0"},
      {"clock before 1970", {1}, system_clock::time_point{std::chrono::seconds(-5)}, true, 50, 3, 0, "old 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<store::Item> list = {item_with_log(1, 50), item_with_log(2, 3)};
    const auto find = [&list](std::uint64_t id) -> store::Item* {
      const auto hit = std::find_if(list.begin(), list.end(), [id](const store::Item& i) { return i.id == id; });
      return hit == list.end() ? nullptr : &*hit;
    };
    EXPECT_EQ(extractq::note_on_download(c.ids, find, "Extracted 3 files to /d", c.now), c.noted);
    EXPECT_EQ(list[0].log.size(), c.log_of_1);
    EXPECT_EQ(list[1].log.size(), c.log_of_2);
    EXPECT_EQ(list[0].log.back().time, c.last_time);
    EXPECT_EQ(list[0].log.front().text, c.first_text);
    if (c.noted) {
      // Reading front() is fine only under this check, since the case without ids is never noted.
      EXPECT_EQ((c.ids.front() == 1 ? list[0] : list[1]).log.back().text, "Extracted 3 files to /d");
    }
  }
}
