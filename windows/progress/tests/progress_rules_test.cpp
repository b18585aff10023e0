// The progress window's pure rules: where the segment bar marks segments, the piece strip's runs,
// the limit boxes' numbers, the status texts, the completion choices' after-done flags and when
// the launcher entry is told anew, and which lines a hang-up takes down.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/progress/progress_commands.h"
#include "engine/download.h"
#include "platform/launcher_progress.h"
#include "platform/modem_hang_up.h"
#include "store/list_records.h"
#include "texts/ui_language.h"
#include "testing/window_test.h"
#include "texts/number_texts.h"
#include "i18n/placeholders.h"
#include "ui/fonts/text_shaper.h"
#include "windows/progress/connection_rows.h"
#include "windows/progress/limit_rules.h"
#include "windows/progress/piece_runs.h"
#include "windows/progress/segment_marks.h"
#include "windows/progress/status_texts.h"

namespace {

using progress::SegmentMark;
using progress::SegmentSpan;

// The expected columns fit a scale of 511, numbered 0 to 510: a byte position or length becomes
// value * 511 / size, rounded down. The start takes its own column and the fill runs from the next
// one to start + length - 1, both ends included.
TEST(SegmentMarks, StartsFillsAndTheEnd) {
  const struct {
    const char* what;
    std::vector<SegmentSpan> segments;
    std::optional<std::uint64_t> size;
    std::vector<SegmentMark> marks;
  } cases[] = {
      {"unknown size: no marks", {{0, 500}}, std::nullopt, {}},
      {"empty file: no marks", {{0, 0}}, 0, {}},
      {"below two columns only the start", {{0, 1}}, 511, {{0, std::nullopt}}},
      {"half done", {{0, 511}}, 1022, {{0, std::pair{1, 254}}}},
      {"reaching the end stops at the last column", {{511, 511}}, 1022, {{255, std::pair{256, 509}}}},
      {"a whole file", {{0, 1000}}, 1000, {{0, std::pair{1, 510}}}},
      {"two segments", {{0, 0}, {500, 500}}, 1000, {{0, std::nullopt}, {255, std::pair{256, 509}}}},
  };
  // In the half done case 511 * 511 / 1022 gives 255 columns, so the fill is 1 to 254. A second
  // half starts at column 255 and is 255 wide, which ends it at 509. The whole file is 511 wide
  // and ends at 510. A width of 1 leaves no room after the start, hence no fill.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(progress::segment_marks(c.segments, c.size), c.marks);
  }
}

TEST(PieceRuns, ColumnsCoverAtLeastOnePieceAndJoinIntoRuns) {
  // No piece list still gives one missing run over the full width, so the strip has something to
  // draw. Both ends of a run are included.
  EXPECT_EQ(progress::piece_runs({}), (std::vector<progress::PieceRun>{{0, 510, false}}));
  // Two pieces: the first half of the columns shows the first piece.
  EXPECT_EQ(progress::piece_runs({true, false}), (std::vector<progress::PieceRun>{{0, 255, true}, {256, 510, false}}));
  // Many pieces: a column is had only when all of its pieces are.
  std::vector<bool> have(1022, true);
  // With 1022 pieces each of the 511 columns stands for two, so losing piece 1 clears column 0
  // although piece 0 is there.
  have[1] = false;
  EXPECT_EQ(progress::piece_runs(have), (std::vector<progress::PieceRun>{{0, 0, false}, {1, 510, true}}));
}

TEST(PieceCells, AtMost923CellsEachHadPartlyOrMissing) {
  using progress::CellState;
  EXPECT_TRUE(progress::piece_cells({}).empty());
  // Few pieces are not stretched: two pieces give two cells, unlike the strip's runs, which fill
  // the width.
  EXPECT_EQ(progress::piece_cells({true, false}), (std::vector<CellState>{CellState::had, CellState::missing}));
  std::vector<bool> have(1846, false);
  // 1846 pieces make two per cell: cell 0 has pieces 0 and 1, cell 1 has piece 2 but not 3, and
  // cell 2 has neither 4 nor 5.
  have[0] = have[1] = have[2] = true;
  const auto cells = progress::piece_cells(have);
  ASSERT_EQ(cells.size(), 923U);
  EXPECT_EQ(cells[0], CellState::had);
  EXPECT_EQ(cells[1], CellState::partial);
  EXPECT_EQ(cells[2], CellState::missing);
}

TEST(LimitRules, DigitsNumbersAndKBytes) {
  const struct {
    const char* text;
    std::uint64_t kbytes;
  } reads[] = {{"25", 25}, {"", 0}, {"+", 0}, {"x", 0}, {"99999999999999999999999", 0}, {"18014398509481984", 0}};
  // Text without a usable number reads as 0. The last value is 2^54, which fits 64 bits itself but
  // overflows once multiplied by 1024, so it must be refused as well.
  for (const auto& r : reads) EXPECT_EQ(progress::read_kbytes(r.text), r.kbytes) << r.text;
  // Half a kilobyte shows as 1, while 26600 bytes, just under 26 KB, is rounded down to 25.
  EXPECT_EQ(progress::kbytes_text(512), "1");
  EXPECT_EQ(progress::kbytes_text(25 * 1024 + 1000), "25");
}

// The window's title in a right-to-left UI: the percentage first (at the right), then the file
// name read left to right as a whole, its extension at its end; read from the shaped glyphs.
TEST(StatusTexts, TheTitlesFileNameReadsLeftToRightInARightToLeftLine) {
  const fonts::TextShaper shaper(fonts::Family::tahoma, 13);
  ASSERT_TRUE(shaper.usable());
  for (const std::string_view name : {"تقرير سنوي.zip", "דוח שנתי.zip"}) {
    SCOPED_TRACE(name);
    store::Item item;
    item.file_name = std::string(name);
    item.size = 1000;
    item.downloaded = 450;
    const std::string title = progress::window_title(item);
    const auto glyphs = shaper.shape(title, true);
    // Looks a glyph up by the byte offset of the text it came from, so each part must begin a
    // cluster in the title. The result is the glyph's x, which grows to the right.
    const auto x_of = [&](std::string_view part) {
      const auto at = static_cast<std::uint32_t>(title.find(part));
      for (const fonts::ShapedGlyph& g : glyphs)
        if (g.cluster == at) return g.x;
      // A fatal assertion cannot be used in a lambda that returns a value, so this records the
      // failure and goes on with 0.
      ADD_FAILURE() << "no glyph for " << part;
      return 0.0f;
    };
    // Two bytes are one Arabic or Hebrew letter in UTF-8, so the first part is a whole letter.
    // Looking for "45" relies on a UI language that writes those digits.
    const float first_letter = x_of(name.substr(0, 2)), extension = x_of("zip"), percent = x_of("45");
    EXPECT_LT(first_letter, extension) << "the name's words, then its extension, left to right";
    EXPECT_LT(extension, percent) << "the percentage opens the right-to-left line";
  }
}

// The title's percentage is written as the UI language writes one: Arabic-Indic digits in Arabic,
// as the rest of the window shows its numbers; the file name keeps its own digits.
TEST(StatusTexts, TheTitlesPercentageIsInTheLanguagesDigits) {
  store::Item item;
  item.file_name = "report 2026.zip";
  item.size = 1000;
  item.downloaded = 451;
  const struct {
    const char* language;
    const char* digits;  // the percentage's digits as shown
  } cases[] = {{"en", "45"}, {"de", "45"}, {"ar", "\u0664\u0665"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    fixture::use_language(c.language);
    const std::string title = progress::window_title(item);
    const std::string name = intl::isolate_ltr(item.file_name);
    // Fatal, because the cut below subtracts the name's length and the space from the title's.
    ASSERT_TRUE(title.ends_with(" " + name)) << title;
    const std::string percent = title.substr(0, title.size() - name.size() - 1);
    // The record holds 0.451, which shows as the same whole percentage as 0.45.
    EXPECT_EQ(percent, i18n::format_percent(0.45, 0));
    // The comparison above would also pass if the formatter ignored the language; this one pins
    // the digits themselves, wherever the percent sign stands.
    EXPECT_NE(percent.find(c.digits), std::string::npos) << percent;
  }
  // The language outlives the test, and the tests of status texts expect English.
  fixture::use_language("en");
}

TEST(StatusTexts, StatusAndSizesFromTheRecordAndTheLiveCopy) {
  store::Item item;
  item.file_name = "a.bin";
  item.size = 1000;
  item.downloaded = 451;
  item.status = store::DownloadStatus::downloading;
  EXPECT_EQ(progress::window_title(item).substr(0, 4), "45% ");
  // Without a live copy, a downloading record has no connection to report on.
  EXPECT_EQ(progress::status_text(item, {}), "Connecting...");
  download::DownloadProgress live;
  live.connections.push_back({.state = {download::ConnectionState::Receiving{}}, .received = 1, .number = 0});
  EXPECT_EQ(progress::status_text(item, {.progress = &live, .job_runs = true, .rate = 10}), "Receiving data...");
  const auto t = progress::status_texts(item, {.progress = &live, .job_runs = true, .rate = 10});
  EXPECT_EQ(t.downloaded.substr(t.downloaded.find('(')), "( 45.10 % )");
  // 549 bytes remain and the rate is above zero, so an estimate can be made; only its presence is
  // checked.
  EXPECT_FALSE(t.time_left.empty());
  item.status = store::DownloadStatus::error;
  EXPECT_EQ(progress::status_text(item, {}), "Error: unknown");
  item.status = store::DownloadStatus::stopped;
  EXPECT_EQ(progress::status_text(item, {}), "Paused");
  item.size.reset();
  EXPECT_TRUE(progress::status_texts(item, {}).file_size.empty());
  // With the size unknown the title falls back to 0%, even though 451 bytes are recorded.
  EXPECT_EQ(progress::window_title(item).substr(0, 3), "0% ");

  // Connections by number, counted from 1; a per-server limit names its host.
  std::vector<download::ConnectionInfo> conns(2);
  // The numbers run against the vector's order, so the checks below fail unless the rows are
  // sorted by number: the limited connection, first here, must land in the second row.
  conns[0].number = 1;
  conns[1].number = 0;
  conns[0].state.value = download::ConnectionState::Limited{.count = 1, .host = "h"};
  const auto rows = progress::connection_rows(conns);
  ASSERT_EQ(rows.size(), 2U);
  EXPECT_EQ(rows[0][0], "1");
  EXPECT_EQ(rows[1][2], "h allows 1 connection");
}

TEST(CompletionFlags, OnlyWithoutTheCompleteDialog) {
  app::ProgressWindow w;
  w.show_complete = true;
  w.exit_when_done = true;
  // The complete dialog wins over the other choices: no flags at all, even with exit_when_done
  // set.
  EXPECT_EQ(app::completion_flags(w), std::nullopt);
  w.show_complete = false;
  // Exit sets bit 8, and the top byte holds 255 as long as turn_off is unset; with turn_off it
  // carries the mode, 2 below.
  EXPECT_EQ(app::completion_flags(w), (1U << 8) | (255U << 24));
  w.turn_off = true;
  w.turn_off_mode = 2;
  w.force_processes = true;
  EXPECT_EQ(app::completion_flags(w), (1U << 8) | (1U << 16) | (2U << 24));
}

TEST(LauncherChange, OneSignalPerChange) {
  using platform::LauncherShown;
  EXPECT_EQ(platform::launcher_change(std::nullopt, {}), std::nullopt);
  // 0.4567 is rounded to 457 thousandths. 0.4571 rounds to the same number, so the second call has
  // nothing new to tell.
  const auto first = platform::launcher_change(std::nullopt, {.shown = true, .fraction = 0.4567});
  ASSERT_TRUE(first);
  EXPECT_EQ(first->thousandths, 457U);
  EXPECT_EQ(platform::launcher_change(first, {.shown = true, .fraction = 0.4571}), std::nullopt);
  // Hiding counts as one change and resets the number to 0; repeating it gives no signal.
  const auto hidden = platform::launcher_change(first, {});
  EXPECT_EQ(hidden, (LauncherShown{false, 0}));
  EXPECT_EQ(platform::launcher_change(hidden, {}), std::nullopt);
}

TEST(ModemHangUp, OnlyDialUpLinesGoDown) {
  for (const char* type : {"pppoe", "gsm", "cdma"}) EXPECT_TRUE(platform::is_dial_up_type(type)) << type;
  // An empty type counts as not dial-up, so a line of unknown kind stays up.
  for (const char* type : {"802-3-ethernet", "802-11-wireless", "vpn", ""}) EXPECT_FALSE(platform::is_dial_up_type(type)) << type;
}

}  // namespace
