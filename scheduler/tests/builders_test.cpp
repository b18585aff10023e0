/*
 * Checks the builders behind menus, table rows and batch downloads by feeding them small hand-made
 * records and comparing the results with literal expectations. There is no shared fixture, so each
 * test sets up its own data. The test of the option rows also switches the process's time zone for
 * a while and puts it back afterwards.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "app/texts/regional.h"
#include "scheduler/batch_items.h"
#include "scheduler/menu_items.h"
#include "scheduler/table_rows.h"

namespace {

using menus::ItemKind;
using menus::MenuItem;

std::vector<std::string> labels(const std::vector<MenuItem>& items) {
  std::vector<std::string> out;
  for (const auto& item : items) out.emplace_back(item.label);
  return out;
}

TEST(MenuItems, QueueStartAndStopMenus) {
  std::vector<store::Queue> queues(3);
  queues[0].name = "Main download queue";
  queues[1].name = "R&D";
  queues[2].name = "Night";
  const std::array<bool, 3> running{false, true, false};

  const auto start = menus::queue_command_items(queues, running, menus::QueueMenu::start);
  // An ampersand in a queue name comes out doubled; the rest of the name is unchanged.
  EXPECT_EQ(labels(start), (std::vector<std::string>{"Start Main download queue", "Start R&&D", "Start Night"}));
  const auto stop = menus::queue_command_items(queues, running, menus::QueueMenu::stop);
  EXPECT_EQ(labels(stop), (std::vector<std::string>{"Stop Main download queue", "Stop R&&D", "Stop Night"}));
  for (std::size_t i = 0; i < queues.size(); ++i) {
    // Only the queue at index 1 runs, so start is disabled there and stop is enabled only there;
    // value leads from the item back to the queue.
    EXPECT_EQ(start[i].enabled, !running[i]) << i;
    EXPECT_EQ(stop[i].enabled, running[i]) << i;
    EXPECT_EQ(start[i].value, i);
    EXPECT_EQ(start[i].kind, ItemKind::command);
  }
}

TEST(MenuItems, ColumnChooserNamesQueueAndKeepsFileName) {
  std::array<bool, 12> visible{};
  visible.fill(true);
  visible[0] = false;  // never honoured: the file name is always shown
  visible[1] = false;
  const auto items = menus::column_items(visible);
  ASSERT_EQ(items.size(), 12U);
  EXPECT_EQ(items[0].label, "File Name");
  // Column 0 is checked and disabled although its flag is false; column 1 has the same flag but is
  // unchecked and can be toggled.
  EXPECT_TRUE(items[0].checked);
  EXPECT_FALSE(items[0].enabled);
  EXPECT_EQ(items[1].label, "Queue");
  EXPECT_FALSE(items[1].checked);
  EXPECT_TRUE(items[1].enabled);
  EXPECT_EQ(items[11].label, "Share ratio");
  for (std::size_t c = 0; c < items.size(); ++c) {
    EXPECT_EQ(items[c].kind, ItemKind::check);
    EXPECT_EQ(items[c].value, c);
  }
  // A short visibility list leaves the missing columns unchecked instead of reading past it.
  EXPECT_FALSE(menus::column_items(std::span<const bool>{})[5].checked);
}

TEST(MenuItems, InterfaceSizesAndChoices) {
  const std::array<std::uint32_t, 3> sizes{100, 125, 150};
  const auto items = menus::interface_size_items(sizes, 125);
  EXPECT_EQ(labels(items), (std::vector<std::string>{"100%", "125%", "150%"}));
  EXPECT_EQ(items[1], (MenuItem{.kind = ItemKind::radio, .checked = true, .label = items[1].label, .value = 125}));
  EXPECT_FALSE(items[0].checked);

  const std::array<std::string_view, 2> choices{"Tom & Jerry", "None"};
  const auto picked = winui::choice_items(choices, 1);
  EXPECT_EQ(labels(picked), (std::vector<std::string>{"Tom && Jerry", "None"}));
  EXPECT_FALSE(picked[0].checked);
  EXPECT_TRUE(picked[1].checked);
}

TEST(MenuItems, HistoryEntriesShortenedByCharacters) {
  struct Case {
    std::string entry;
    std::string shown;
  };
  const std::string a72(72, 'a');
  // The é takes two bytes in UTF-8, so this is 73 bytes but 72 characters; a limit counted in
  // bytes would shorten it.
  const std::string mixed = std::string(36, 'x') + "é" + std::string(35, 'y');  // 72 characters
  const std::string head = std::string(35, 'x') + "é";
  const std::string tail = "ü" + std::string(34, 'y');
  // Of 73 characters the first 36 and the last 35 stay around an ellipsis, 72 in all. The é is the
  // 36th and the ü starts the tail, so cutting by bytes would put the cuts in the wrong place.
  const std::string long_wide = head + "zz" + tail;  // 73 characters, multi-byte at both cuts
  const std::vector<Case> cases{
      {a72, a72},
      {std::string(73, 'b'), std::string(36, 'b') + "\u2026" + std::string(35, 'b')},
      {mixed, mixed},
      {long_wide, head + "\u2026" + tail},
      {"R&D", "R&&D"},
  };
  std::vector<std::string> entries;
  for (const auto& c : cases) entries.push_back(c.entry);
  const auto items = winui::history_items(entries);
  ASSERT_EQ(items.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(items[i].label, cases[i].shown) << i;
    EXPECT_TRUE(items[i].enabled);
    EXPECT_EQ(items[i].value, i);
  }
}

TEST(MenuItems, InternedLabelsShareOneCopy) {
  const auto a = menus::intern_text(std::string("same text"));
  const auto b = menus::intern_text("same text");
  // Equal data pointers, not just equal text, show that both calls return the same stored copy,
  // even though the first was given a temporary string.
  EXPECT_EQ(a.data(), b.data());
}

TEST(TableRows, TorrentFilesPartsAndLines) {
  const std::vector<progress::FileEntry> files{
      {.name = "empty.txt", .size = 0, .downloaded = 0, .selected = true},
      {.name = "half.bin", .size = 2048, .downloaded = 1024, .selected = true},
      {.name = "third.bin", .size = 3, .downloaded = 1, .selected = true},
      {.name = "skip.iso", .size = 1024, .downloaded = 0, .selected = false},
  };
  // 1 of 3 bytes is shown as 33.3%, and size 0 gives 100.0% where a plain division would have no
  // result. Units step by 1024, so 2048 bytes read 2.00 KB.
  EXPECT_EQ(progress::file_rows(files), (std::vector<progress::Row>{{"empty.txt", "0 Bytes", "100.0%"},
                                                                    {"half.bin", "2.00 KB", "50.0%"},
                                                                    {"third.bin", "3 Bytes", "33.3%"},
                                                                    {"skip.iso", "1.00 KB", "Skipped"}}));
  const std::vector<progress::PartEntry> parts{{.name = "a", .second = "b", .first_bytes = 1, .second_bytes = 2048},
                                               {.name = "c", .second = std::nullopt}};
  EXPECT_EQ(progress::part_rows(parts),
            (std::vector<progress::Row>{{"a", "b", "1 Bytes", "2.00 KB"}, {"c", "", "0 Bytes", "0 Bytes"}}));
  const std::vector<std::string> lines{"one", ""};
  EXPECT_EQ(progress::text_rows(lines), (std::vector<progress::Row>{{"one"}, {""}}));
}

TEST(TableRows, OptionRows) {
  const std::vector<settings::SiteLogin> logins{{.site = "example.com", .user = "ann", .password = "pä$s"},
                                                {.site = "b.example", .user = "", .password = ""}};
  // The first password has four characters in five bytes, so four stars show that characters are
  // counted.
  EXPECT_EQ(options::site_login_rows(logins),
            (std::vector<progress::Row>{{"example.com", "ann", "****"}, {"b.example", "", ""}}));

  // Times shown in the user's regional format; the test fixes the zone and the choice.
  const char* old_zone = std::getenv("TZ");
  // The pointer from getenv may not survive setenv, so the old zone is copied first; an unset
  // variable is remembered as nullopt and unset again below.
  const std::optional<std::string> saved_zone = old_zone ? std::optional<std::string>(old_zone) : std::nullopt;
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  regional::apply(settings::Regional{.custom = true, .order = settings::DateOrder::ymd, .clock24 = true});
  // 1767225600 is midnight UTC on 1 January 2026, and 61 seconds more read 00:01:01; UINT64_MAX
  // lies far past year 9999 and gives an empty text.
  const std::vector<options::DeviceTimes> devices{{.name = "Phone", .added = 1767225600, .seen = 1767225661},
                                                  {.name = "Far", .added = 0, .seen = UINT64_MAX}};
  EXPECT_EQ(options::paired_device_rows(devices),
            (std::vector<progress::Row>{{"Phone", "2026-01-01 00:00:00", "2026-01-01 00:01:01"},
                                        {"Far", "1970-01-01 00:00:00", ""}}));
  if (saved_zone)
    ::setenv("TZ", saved_zone->c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();

  std::vector<settings::DebridAccount> accounts(3);
  accounts[0] = {.id = 1, .service = settings::ServiceKind::real_debrid, .user = "ann", .state = "premium", .secret = "t"};
  accounts[1] = {.id = 2, .service = settings::ServiceKind::all_debrid, .user = "bob", .state = "premium"};
  accounts[2] = {.id = 3, .service = settings::ServiceKind::premiumize, .user = "cy", .state = "premium"};
  const auto has = [](std::string_view key) { return key == "debrid/2"; };
  // The accounts take the three outcomes: the first has a secret and shows its own state, the
  // second is found as debrid/2 in a locked keychain, the third is not found.
  EXPECT_EQ(options::account_rows(accounts, {.has = has, .locked = true}),
            (std::vector<progress::Row>{{"Real-Debrid", "ann", "premium"},
                                        {"AllDebrid", "bob", "in the locked keyring"},
                                        {"Premiumize", "cy", "signed out: sign in again"}}));
  // Account 2 again, now with an unlocked keychain: holding the key is no longer enough, and the
  // row asks for a new sign-in.
  EXPECT_EQ(options::account_rows(accounts, {.has = has, .locked = false})[1][2], "signed out: sign in again");

  struct Case {
    std::string_view text;
    std::vector<std::string> lines;
  };
  // The last case ends in a CR with no LF after it, which is removed as well.
  const std::vector<Case> cases{
      {"", {}},
      {"a\r\nb\n", {"a", "b"}},
      {"  one \n\n\t\r\n two", {"one", "two"}},
      {"x\r", {"x"}},
  };
  for (const auto& c : cases) EXPECT_EQ(options::text_lines(c.text), c.lines) << c.text;
}

TEST(BatchItems, LettersAndNumbers) {
  EXPECT_EQ(batch::letter_items(U'a', U'c'), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(batch::letter_items(U'c', U'a'), std::vector<std::string>{});
  // U+D800 to U+DFFF are surrogates, not characters, so the range steps from U+D7FF straight to
  // U+E000.
  const auto around = batch::letter_items(0xD7FF, 0xE000);
  EXPECT_EQ(around, (std::vector<std::string>{"\uD7FF", "\uE000"}));
  // This is the highest code point, so a range ending here must stop without stepping beyond it.
  EXPECT_EQ(batch::letter_items(0x10FFFF, 0x10FFFF).size(), 1U);

  struct Case {
    std::uint64_t first, last;
    std::uint32_t width;
    std::vector<std::string> items;
  };
  // The width pads with zeros and doesn't cut: 8 at width 2 is 08, and 100 at width 0 stays whole.
  // UINT64_MAX as the end tests termination, since one more would wrap to 0.
  const std::vector<Case> cases{
      {8, 11, 2, {"08", "09", "10", "11"}},
      {98, 100, 0, {"98", "99", "100"}},
      {5, 4, 3, {}},
      {UINT64_MAX, UINT64_MAX, 1, {"18446744073709551615"}},
  };
  for (const auto& c : cases) EXPECT_EQ(batch::number_items(c.first, c.last, c.width), c.items) << c.first;
  // A requested width of 100000 yields only 65535 characters.
  EXPECT_EQ(batch::number_items(7, 7, 100000).front().size(), 65535U);
}

}  // namespace
