/*
 * Checks small helpers against tables of inputs and expected results: switch texts, a cell that is
 * filled once, episode numbers in titles, the packed language texts, settings lists, free file
 * names and the order of a torrent tree. The tests hand no state to each other, so they can run in
 * any order. The name tests replace the program's reservations and state files with callbacks, and
 * one of them puts a real file under the test root because a rule depends on the disk. The
 * language test first uses a small pack of its own, then the pack built into the program.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <thread>
#include <tuple>

#include "settings/free_names.h"
#include "process/process_values.h"
#include "settings/settings.h"
#include "app/tests/test_env.h"

namespace {

TEST(Switches, ZoomOffscreenAndTestScreenTexts) {
  struct Zoom {
    std::optional<std::string_view> value;
    std::optional<float> want;
  };
  // Both ends of the range, 0.5 and 4, are allowed. A value outside gives no zoom at all rather
  // than the nearest limit, and surrounding spaces are refused.
  for (const Zoom& c : {Zoom{"2", 2.0f}, Zoom{"0.5", 0.5f}, Zoom{"4", 4.0f}, Zoom{"+1.25", 1.25f}, Zoom{"4.01", {}},
                       Zoom{"0.49", {}}, Zoom{" 2", {}}, Zoom{"2 ", {}}, Zoom{"two", {}}, Zoom{"NaN", {}}, Zoom{"", {}},
                       Zoom{std::nullopt, {}}}) {
    // Exact comparison of floats works here because 2, 0.5, 4 and 1.25 have exact binary forms. A
    // case such as 1.1 would depend on rounding.
    EXPECT_EQ(process::parse_zoom(c.value), c.want) << c.value.value_or("(absent)");
  }
  struct Offscreen {
    std::optional<std::string_view> value;
    bool want;
  };
  // Only the exact text "1" switches this on; other common spellings of yes count as off.
  for (const Offscreen& c : {Offscreen{"1", true}, Offscreen{"true", false}, Offscreen{"on", false},
                            Offscreen{"01", false}, Offscreen{"1 ", false}, Offscreen{"", false},
                            Offscreen{std::nullopt, false}}) {
    EXPECT_EQ(process::parse_offscreen(c.value), c.want) << c.value.value_or("(absent)");
  }
  using Screen = std::optional<std::pair<float, float>>;
  struct TestScreen {
    std::optional<std::string_view> value;
    Screen want;
  };
  // Unlike the zoom, spaces around the numbers are accepted. The separator must be a small x, and
  // there must be exactly two numbers.
  for (const TestScreen& c : {TestScreen{"1920x1080", std::pair{1920.f, 1080.f}},
                             TestScreen{" 1920 x 1080 ", std::pair{1920.f, 1080.f}}, TestScreen{"1920X1080", {}},
                             TestScreen{"1x2x3", {}}, TestScreen{"x1080", {}}, TestScreen{"1920x", {}},
                             TestScreen{std::nullopt, {}}}) {
    EXPECT_EQ(process::parse_test_screen(c.value), c.want) << c.value.value_or("(absent)");
  }
}

TEST(OnceCell, FirstValueWinsAndMakersRunOnce) {
  process::OnceCell<int> cell;
  EXPECT_EQ(cell.try_get(), nullptr);
  std::atomic<int> made = 0;
  std::vector<std::thread> readers;
  // Eight threads race for an empty cell. The maker counts its run and then yields 42, so a count
  // of 1 shows that the other threads received the winner's value. The count is read after the
  // joins, when no maker can still be running.
  for (int i = 0; i < 8; ++i) readers.emplace_back([&] { EXPECT_EQ(cell.get([&] { return ++made, 42; }), 42); });
  for (auto& t : readers) t.join();
  EXPECT_EQ(made.load(), 1);
  EXPECT_EQ(cell.set(7), std::optional<int>(7)) << "a later set hands its value back";

  process::OnceCell<int> failing;
  // The exception reaches the caller and must not mark the cell as filled, or the next get would
  // never run its maker.
  EXPECT_THROW(failing.get([]() -> int { throw std::runtime_error("no"); }), std::runtime_error);
  EXPECT_EQ(failing.get([] { return 3; }), 3) << "a failed maker leaves the cell empty";
  EXPECT_EQ(failing.set(4), std::optional<int>(4));
}

TEST(EpisodePattern, SeasonAndEpisode) {
  using Episode = std::optional<std::pair<std::uint32_t, std::uint32_t>>;
  // Letter case does not matter and a dot may stand between the two parts. "Show 12x345" matches
  // but "Show123x45" does not, because there the digits are joined to the word before them.
  const std::pair<const char*, Episode> cases[] = {
      {"Show.S01E02.720p", std::pair{1u, 2u}}, {"show s1.e2", std::pair{1u, 2u}},   {"Show 1x02 title", std::pair{1u, 2u}},
      {"Show S2024E100", std::pair{2024u, 100u}}, {"Show 12x345", std::pair{12u, 345u}}, {"Show123x45", std::nullopt},
      {"no episode here", std::nullopt},         {"S01", std::nullopt},
  };
  for (const auto& [title, want] : cases) EXPECT_EQ(process::episode_of(title), want) << title;
}

TEST(LanguagePack, RowsInsideTheTextOnCharacterBoundaries) {
  const std::string text = "first\xc3\xa9second";  // "é" is two bytes at 5..7
  // The buffer starts at the largest size the encoder can need. size goes in as that capacity and
  // comes back as the bytes written, so the buffer must be cut to it before unpacking.
  std::vector<std::uint8_t> packed(BrotliEncoderMaxCompressedSize(text.size()));
  std::size_t size = packed.size();
  ASSERT_TRUE(BrotliEncoderCompress(5, 22, BROTLI_MODE_TEXT, text.size(), reinterpret_cast<const std::uint8_t*>(text.data()),
                                    &size, packed.data()));
  packed.resize(size);
  // Each row holds a start and an end offset, the end not included, in a text of 13 bytes. "bb"
  // ends at 6, in the middle of the two-byte character, and "dd" ends at 99, past the text. Such
  // rows are left out while the good ones are still returned.
  const process::PackRow rows[] = {{"aa", 0, 5}, {"bb", 5, 6}, {"cc", 5, 13}, {"dd", 7, 99}};
  auto unpacked = process::unpack_language_pack(packed, rows);
  ASSERT_TRUE(unpacked.has_value()) << unpacked.error();
  ASSERT_EQ(unpacked->files.size(), 2u);
  EXPECT_EQ(unpacked->files[0].code, "aa");
  EXPECT_EQ(unpacked->files[0].text, "first");
  EXPECT_EQ(unpacked->files[1].code, "cc");
  EXPECT_EQ(unpacked->files[1].text, "\xc3\xa9second");

  // One row alone: the same text, and the same refusals of a range that cuts a character or lies
  // past the text's end.
  for (const auto& [row, want] : {std::pair{rows[0], std::optional<std::string>("first")},
                                  std::pair{rows[1], std::optional<std::string>()},
                                  std::pair{rows[2], std::optional<std::string>("\xc3\xa9second")},
                                  std::pair{rows[3], std::optional<std::string>()}}) {
    const auto one = process::unpack_language_row(packed, row);
    EXPECT_EQ(one ? std::optional<std::string>(*one) : std::nullopt, want) << row.code;
  }

  // The copy must be taken before the damage below, since the last check needs a pack whose only
  // fault is a missing byte.
  const auto whole = packed;
  packed[packed.size() / 2] ^= 0x55;
  packed.resize(packed.size() - 1);
  EXPECT_FALSE(process::unpack_language_pack(packed, rows).has_value());
  EXPECT_FALSE(process::unpack_language_row(packed, rows[2]).has_value());
  // A stream cut short by one byte is refused even for a single row, so an incomplete pack yields
  // no text.
  EXPECT_FALSE(process::unpack_language_row(std::span(whole).first(whole.size() - 1), rows[2]).has_value());

  // The program's own pack unpacks whole: each shipped language once, each text a catalogue.
  std::vector<std::string_view> codes;
  for (const auto& file : process::language_files()) {
    codes.push_back(file.code);
    EXPECT_TRUE(file.text.contains("@id\tlanguage.name\t")) << file.code;
  }
  for (const std::string_view code : {"de", "ar", "ja", "zh-hant"})
    EXPECT_EQ(std::ranges::count(codes, code), 1) << code;
  // And one language at a time, the same texts, in the same order.
  EXPECT_EQ(process::shipped_language_codes(), codes);
  // Unpacking one language must give the same text as unpacking them all, since these are two
  // separate ways to the same data.
  for (const auto& file : process::language_files()) EXPECT_EQ(process::shipped_language_text(file.code), file.text);
  EXPECT_EQ(process::shipped_language_text("xx"), "");
}

TEST(SettingsHelpers, HistoryBrowsersAndExtractChoice) {
  std::vector<std::string> history = {"a", "b", "c"};
  // The new entry is trimmed before it is compared, so "  c " finds "c" and moves it to the front
  // instead of adding a second one.
  settings::add_to_history(history, "  c ");
  EXPECT_EQ(history, (std::vector<std::string>{"c", "a", "b"}));
  settings::add_to_history(history, "   ");
  EXPECT_EQ(history.size(), 3u);
  // Three entries and 25 new ones would make 28. The oldest drop out at the limit of 20, which
  // leaves "24" down to "5".
  for (int i = 0; i < 25; ++i) settings::add_to_history(history, std::to_string(i));
  EXPECT_EQ(history.size(), 20u);
  EXPECT_EQ(history.front(), "24");

  settings::Settings s;
  s.browsers = {{"Opera", false}, {"mozilla firefox", true}};
  settings::complete_browser_list(s);
  // The two given entries count towards the 13, so eleven were added. They follow the given ones,
  // which puts the first added name at index 2.
  ASSERT_EQ(s.browsers.size(), 13u);
  EXPECT_EQ(s.browsers[0], (settings::BrowserEntry{"Opera", false}));
  EXPECT_EQ(s.browsers[2].name, "Apple Safari");
  EXPECT_EQ(s.browsers.back().name, "Zen Browser");

  EXPECT_EQ(settings::extract_into(1), settings::ExtractInto::always_folder);
  EXPECT_EQ(settings::extract_into(2), settings::ExtractInto::beside_archive);
  // A number with no meaning falls back to a fixed choice.
  EXPECT_EQ(settings::extract_into(7), settings::ExtractInto::folder_when_several) << "shown and applied alike";
}

TEST(FreeNames, FolderEntriesAndReservationsTakeAStem) {
  // Names are compared by stem, ignoring case and extension: "movie.mkv" takes "Movie" even though
  // the new file would be an .mp4. The stem must match whole, so "movi" is free, and "clip" counts
  // without an extension.
  const app::NameListing listing{"/dl", ".mp4", {"movie.mkv", "movies.mp4", "readme.txt", "clip"}};
  // The callback compares whole paths, so "Taken" is refused only if the folder, the stem and the
  // listing's ".mp4" are joined before asking.
  std::vector<std::filesystem::path> reserved{"/dl/Taken.mp4"};
  const app::NameChecks checks{
      .is_name_reserved = [&](const std::filesystem::path& p) { return std::ranges::count(reserved, p) > 0; },
      .state_file_matches = nullptr};
  struct Case {
    const char* stem;
    bool free;
  };
  for (const Case& c : {Case{"Movie", false}, Case{"MOVIE (1)", true}, Case{"movi", true}, Case{"README", false},
                       Case{"clip", false}, Case{"Taken", false}, Case{"ÉTÉ", true}}) {
    EXPECT_EQ(app::video_name_is_free(c.stem, listing, {}, checks), c.free) << c.stem;
    EXPECT_EQ(app::start_name_is_free(c.stem, listing, {}, 1, checks), c.free) << c.stem;
  }
}

TEST(FreeNames, ListItemsOfTheSameFolderAndStem) {
  const auto root = zdtest::root() / "names";
  std::filesystem::create_directories(root);
  std::ofstream(root / "done.mp4") << "x";
  // The listing is left empty although done.mp4 is on disk, so a refusal below can only come from
  // the list items.
  const app::NameListing listing{root, ".mp4", {}};
  const app::NameChecks checks{.is_name_reserved = nullptr,
                               .state_file_matches = [](const app::ItemView& i) { return i.id == 9; }};
  using S = app::ItemStatus;
  // An item blocks a start if it has received bytes, is running or has a matching state file. The
  // numbers are the item's id and its received bytes; the flag after them says whether it is
  // running.
  const std::tuple<const char*, app::ItemView, bool> cases[] = {
      {"queued, nothing received", {2, root / "Movie.mp4", S::queued, 0, false}, true},
      {"downloading with a byte", {2, root / "movie.webm", S::downloading, 1, false}, false},
      {"running", {2, root / "movie.mp4", S::stopped, 0, true}, false},
      {"complete, file gone", {2, root / "movie.mp4", S::complete, 0, false}, true},
      {"matching state file", {9, root / "movie.mp4", S::stopped, 0, false}, false},
      {"the item being started", {1, root / "movie.mp4", S::downloading, 5, true}, true},
      {"another folder", {2, root / "sub" / "movie.mp4", S::downloading, 5, true}, true},
  };
  for (const auto& [name, item, free_to_start] : cases) {
    SCOPED_TRACE(name);
    const app::ItemView items[] = {item};
    // The 1 is the id of the item being started, which must not block itself.
    EXPECT_EQ(app::start_name_is_free("movie", listing, items, 1, checks), free_to_start);
    // The check for a video name is stricter: an item of the same folder and stem blocks it, even
    // one that is queued with nothing received. The expected result therefore depends on the
    // folder alone.
    const bool same_folder = item.dest.parent_path() == root;
    EXPECT_EQ(app::video_name_is_free("movie", listing, items, checks), !same_folder);
  }
  const app::ItemView complete[] = {{2, root / "done.mp4", S::complete, 0, false}};
  // A complete item holds its name only while its file exists. done.mp4 was written above, so
  // "Done" is refused, while the complete item without a file in the table left its name free.
  EXPECT_FALSE(app::start_name_is_free("Done", listing, complete, 1, checks));
}

TEST(FreeNames, TorrentTreeOrder) {
  std::vector<app::TreeRow> rows = {{true, "b"}, {false, "A.txt"}, {false, "a.txt"}, {true, "B"}, {false, "a"}};
  // Folders come first, then names without regard to case, so "b" and "B" compare as equal. The
  // stable sort keeps such pairs in their given order; a plain sort could swap them and break the
  // expected list.
  std::ranges::stable_sort(rows, app::tree_order);
  std::vector<std::string> names;
  for (const auto& r : rows) names.push_back(r.name);
  EXPECT_EQ(names, (std::vector<std::string>{"b", "B", "a", "A.txt", "a.txt"}));
}

}  // namespace
