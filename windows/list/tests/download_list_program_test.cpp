// The download list of the real program on a private X server, over a list of downloads whose
// addresses nginx serves: sorting by every column both ways (equal keys keep the list's order, the
// sorted heading is not cut), the column filters, selection by click, Ctrl, Shift, rubber band and
// Select All, type-to-find, a finished row dragged onto its own list (nothing is dropped), and
// column widths, visibility and order kept in the list file across a restart; screenshots of
// a full list in English, Arabic and Japanese, light and dark (kept as artefacts).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include "testing/child_process.h"
#include "testing/hand.h"
#include "testing/nginx.h"
#include "testing/pattern.h"
#include "testing/ui_driver.h"
#include "testing/program_test.h"
#include "testing/program_window.h"
#include "testing/window_test.h"
#include "ui/tests/x_window_test.h"

namespace {

using namespace fixture::program_names;

constexpr std::string_view kTitle = fixture::kMainTitle;

using fixture::wait_until;

// One download of the list as the test knows it, with the keys its columns sort by.
struct Download {
  std::uint64_t id;
  std::string name;
  std::uint64_t size, downloaded;
  const char* status;
  std::string description;
  std::string last_try, added;
  bool queued;
  std::string error;
};

// Ids 1..6 in list order. Sizes, progress, dates and descriptions differ, with ties in some
// columns so that the list's order must hold among equal keys.
const std::vector<Download> kDownloads = {
    {1, "delta.iso", 4000, 1000, "Stopped", "mirror", "Dec 10 10:00:00 2026", "Dec 18 10:00:00 2026", true, ""},
    {2, "Alpha.zip", 1000, 1000, "Complete", "zulu", "Dec 12 10:00:00 2026", "Dec 16 10:00:00 2026", false, ""},
    {3, "charlie.pdf", 2000, 500, "Error", "", "Dec 11 10:00:00 2026", "Dec 17 10:00:00 2026", false, "Server said no"},
    {4, "bravo.mp3", 3000, 3000, "Complete", "echo", "Dec 12 10:00:00 2026", "Dec 15 10:00:00 2026", true, ""},
    {5, "bob.txt", 1000, 0, "Queued", "alpha", "Dec 09 10:00:00 2026", "Dec 14 10:00:00 2026", false, ""},
    {6, "echo.tar.gz", 6000, 1500, "Stopped", "mirror", "Dec 13 10:00:00 2026", "Dec 13 10:00:00 2026", false, ""},
};

std::string lower(std::string s) {
  std::ranges::transform(s, s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The number then the text a column sorts a download by (no download runs, none is a torrent).
std::pair<double, std::string> sort_key(const Download& d, std::size_t column) {
  const auto stamp = [](const std::string& t) {
    std::tm tm{};
    ::strptime(t.c_str(), "%b %d %H:%M:%S %Y", &tm);
    tm.tm_isdst = -1;
    return static_cast<double>(std::mktime(&tm));
  };
  switch (column) {
    case 0: return {0, lower(d.name)};
    case 1: return {d.queued ? 1 : 0, ""};
    case 2: return {static_cast<double>(d.size), ""};
    case 3: return {std::string(d.status) == "Complete" ? 2 : double(d.downloaded) / double(d.size), ""};
    case 4: return {static_cast<double>(d.size - d.downloaded), ""};
    case 6: return {stamp(d.last_try), ""};
    case 7: return {0, lower(d.description)};
    case 8: return {stamp(d.added), ""};
    default: return {0, ""};  // rate, source, peers and share ratio: the same for all
  }
}

std::vector<std::string> expected_order(std::size_t column, bool ascending) {
  std::vector<Download> rows = kDownloads;
  std::ranges::stable_sort(rows, [&](const Download& a, const Download& b) {
    return ascending ? sort_key(a, column) < sort_key(b, column) : sort_key(b, column) < sort_key(a, column);
  });
  std::vector<std::string> names;
  for (const Download& d : rows) names.push_back(d.name);
  return names;
}

class DownloadListProgram : public fixture::ProgramTest {
 protected:
  DownloadListProgram() : ProgramTest("download-list-program", ZD_PROGRAM) {}

  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    nginx_.emplace();
    for (const Download& d : kDownloads) fixture::write_pattern_file(nginx_->root() / d.name, d.size);
  }
  void TearDown() override {
    stop();
    nginx_.reset();
    ProgramTest::TearDown();
  }

  // With `scale`, the sizes in the list are that many times the served files'.
  Json stored(const Download& d, std::uint64_t scale = 1) const {
    const fs::path dest = home_ / "Downloads" / d.name;
    return Json{{"id", d.id},
                {"url", nginx_->url("/" + d.name)},
                {"file_name", d.name},
                {"dest", dest.string()},
                {"size", d.size * scale},
                {"downloaded", d.downloaded * scale},
                {"status", d.status},
                {"category", "General"},
                {"description", d.description},
                {"last_try", d.last_try},
                {"error", d.error.empty() ? Json(nullptr) : Json(d.error)},
                {"resumable", nullptr},
                {"checksum", nullptr},
                {"added", d.added},
                {"own_limit", nullptr},
                {"video", nullptr},
                {"torrent", nullptr},
                {"log", Json::array()},
                {"name_from_url", false}};
  }

  void write_list(Json settings, const Json& columns = nullptr, std::uint64_t scale = 1) {
    settings["show_start_dialog"] = false;
    if (!settings.contains("window")) settings["window"] = {10, 10, 1100, 520};
    Json items = Json::array();
    Json queued = Json::array();
    for (const Download& d : kDownloads) {
      items.push_back(stored(d, scale));
      if (d.queued) queued.push_back(d.id);
    }
    Json more{{"queues", Json::array({Json{{"name", "Main queue"}, {"files_at_once", 4}, {"items", queued}, {"sync", false}},
                                      Json{{"name", "Sync"}, {"files_at_once", 4}, {"items", Json::array()}, {"sync", true}}})}};
    if (!columns.is_null()) more["columns"] = columns;
    ProgramTest::write_list(settings, items, more);
  }

  UiWindow open() {
    const UiWindow w = start().value_or(UiWindow{});
    EXPECT_TRUE(wait_until([&] { return rows(w).size() == kDownloads.size(); })) << log();
    return w;
  }

  // The list's rows of the last frame, top to bottom.
  std::vector<UiNode> rows(const UiWindow& w) {
    std::vector<UiNode> out;
    for (const UiNode& n : driver().nodes(w))
      if (n.role == NodeRole::list_option && n.author_id.starts_with("download-")) out.push_back(n);
    std::ranges::sort(out, {}, [](const UiNode& n) { return n.position.value_or(0); });
    return out;
  }
  std::vector<std::string> names(const UiWindow& w) {
    std::vector<std::string> out;
    for (const UiNode& n : rows(w)) out.push_back(n.name);
    return out;
  }
  // The frames the window has drawn so far.
  std::uint64_t frames(const UiWindow& w) {
    for (const auto& o : driver().windows())
      if (o.title == w.title) return o.frames;
    return 0;
  }
  // The window has taken in what was sent after its frame `from`: three more frames, or half a
  // second without one (an idle window draws what changed and then nothing more).
  bool settled(const UiWindow& w, std::uint64_t from) {
    std::uint64_t last = from;
    auto last_at = std::chrono::steady_clock::now();
    return wait_until([&] {
      const std::uint64_t now = frames(w);
      if (now >= from + 3) return true;
      if (now != last) {
        last = now;
        last_at = std::chrono::steady_clock::now();
      }
      return std::chrono::steady_clock::now() - last_at >= 500ms;
    }, 10s);
  }
  std::vector<std::string> selected_names(const UiWindow& w) {
    std::vector<std::string> out;
    for (const UiNode& n : rows(w))
      if (n.selected.value_or(false)) out.push_back(n.name);
    std::ranges::sort(out);
    return out;
  }
  std::optional<UiNode> header(const UiWindow& w, std::size_t column) {
    for (const UiNode& n : driver().nodes(w))
      if (n.author_id == fmt::format("column-{}", column)) return n;
    return std::nullopt;
  }
  std::optional<UiNode> row(const UiWindow& w, const std::string& name) {
    for (const UiNode& n : rows(w))
      if (n.name == name) return n;
    return std::nullopt;
  }

  std::string window_id() {
    const std::string found = run_tool({"/usr/bin/xdotool", "search", "--sync", "--name", "^" + std::string(kTitle) + "$"});
    return found.substr(0, found.find('\n'));
  }
  void pointer_to(float x, float y) {
    run_tool({"/usr/bin/xdotool", "mousemove", "--window", window_id(), std::to_string(int(x)), std::to_string(int(y))});
  }
  // A click at the node's middle (or dx from its left edge) with modifiers held ("ctrl", "shift").
  void click(const UiNode& n, const std::vector<std::string>& mods = {}, std::optional<float> dx = {}) {
    pointer_to(n.rect.x + dx.value_or(n.rect.width / 2), n.rect.y + n.rect.height / 2);
    for (const std::string& m : mods) run_tool({"/usr/bin/xdotool", "keydown", m});
    run_tool({"/usr/bin/xdotool", "click", "1"});
    for (const std::string& m : mods) run_tool({"/usr/bin/xdotool", "keyup", m});
  }
  // A press at one point, moved in steps to another, released.
  void drag(float x0, float y0, float x1, float y1) {
    pointer_to(x0, y0);
    run_tool({"/usr/bin/xdotool", "mousedown", "1"});
    for (int i = 1; i <= 6; ++i) {
      pointer_to(x0 + (x1 - x0) * float(i) / 6, y0 + (y1 - y0) * float(i) / 6);
      std::this_thread::sleep_for(40ms);
    }
    run_tool({"/usr/bin/xdotool", "mouseup", "1"});
  }

  std::optional<fixture::NginxServer> nginx_;
};

TEST_F(DownloadListProgram, EveryColumnSortsBothWaysAndEqualKeysKeepTheListOrder) {
  write_list(Json::object());
  const UiWindow w = open();
  ASSERT_EQ(names(w), expected_order(99, true)) << "unsorted: the list's order";
  for (std::size_t column = 0; column < 12; ++column) {
    SCOPED_TRACE(fmt::format("column {}", column));
    for (const bool ascending : {true, false}) {
      const auto cell = header(w, column);
      ASSERT_TRUE(cell) << log();
      ASSERT_TRUE(driver().press(w, *cell));
      const char* sort = ascending ? "ascending" : "descending";
      EXPECT_TRUE(wait_until([&] {
        const auto c = header(w, column);
        return c && c->value == sort;
      }));
      // Beside the sort mark the heading keeps its whole caption (the queue column shows a letter).
      if (column != 1) EXPECT_EQ(header(w, column)->text, header(w, column)->name) << sort;
      const std::vector<std::string> want = expected_order(column, ascending);
      EXPECT_TRUE(wait_until([&] { return names(w) == want; })) << sort << ": " << ::testing::PrintToString(names(w));
    }
    // A third press takes the sort away: the list's order again.
    ASSERT_TRUE(driver().press(w, *header(w, column)));
    EXPECT_TRUE(wait_until([&] { return names(w) == expected_order(99, true); }));
  }
  // A sort set by a click on the header cell, and kept in the list file.
  click(*header(w, 2));
  EXPECT_TRUE(wait_until([&] { return names(w) == expected_order(2, true); }));
  EXPECT_TRUE(wait_until([&] {
    const Json list = saved_list();
    return list.contains("columns") && list["columns"]["sort"] == Json::array({2, true});
  })) << saved_list().dump();
}

// The funnel of a header cell (clicked near its right end) opens the column's popup; its check
// boxes and its "contains" box filter the rows at once; "Show all" and "Clear" take the filter away
// and Close closes the popup, each under a held click of the hand; Escape closes it too.
TEST_F(DownloadListProgram, EachKindOfColumnFilter) {
  write_list(Json::object());
  const UiWindow w = open();
  fixture::Hand hand;
  const std::vector<std::string> all = expected_order(99, true);
  const auto open_popup = [&](std::size_t column) {
    const auto cell = header(w, column);
    ASSERT_TRUE(cell);
    pointer_to(cell->rect.x + cell->rect.width / 2, cell->rect.y + cell->rect.height / 2);
    // The funnel: 4 to 16 points in from the cell's right edge.
    click(*cell, {}, cell->rect.width - 10);
  };
  const auto check = [&](const std::string& name) {
    return driver().wait_for_node(w, NodeRole::check_box, name);
  };
  struct Case {
    std::size_t column;
    std::vector<std::string> unchecked;  // fixed-value columns: the values taken away
    std::string contains;                // the others
    std::vector<std::string> left;
  };
  const std::vector<Case> cases = {
      {3, {"Downloading", "Stopped", "Waiting", "Error"}, "", {"Alpha.zip", "bravo.mp3"}},
      {3, {"Complete", "Stopped", "Error"}, "", {"bob.txt"}},  // "Waiting" holds the queued download
      {1, {"Not in a queue"}, "", {"delta.iso", "bravo.mp3"}},
      {9, {"Web"}, "", {}},
      {0, {}, "ZIP", {"Alpha.zip"}},
      {2, {}, "kb", {"delta.iso", "charlie.pdf", "bravo.mp3", "echo.tar.gz"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("column {}", c.column));
    open_popup(c.column);
    if (c.contains.empty()) {
      for (const std::string& value : c.unchecked) {
        const auto box = check(value);
        ASSERT_TRUE(box) << value << "\n" << log();
        ASSERT_TRUE(driver().press(w, *box));
        ASSERT_TRUE(driver().wait_for_node(w, NodeRole::check_box, value, [](const UiNode& n) { return n.checked == false; }));
      }
    } else {
      std::optional<UiNode> box;
      wait_until([&] {
        for (const UiNode& n : driver().nodes(w))
          if (n.role == NodeRole::edit) box = n;
        return box.has_value();
      });
      ASSERT_TRUE(box) << log();
      ASSERT_TRUE(driver().set_value(w, *box, c.contains));
    }
    EXPECT_TRUE(wait_until([&] { return names(w) == c.left; })) << ::testing::PrintToString(names(w));
    if (c.column == 3 || c.column == 0) {
      fs::create_directories(ZD_LIST_ARTEFACTS);
      EXPECT_TRUE(driver().screenshot(w, fs::path(ZD_LIST_ARTEFACTS) / fmt::format("list-filter-{}.png", c.column)));
    }
    // Show all, or Clear, and Close, each by a held click of the hand.
    const auto undo = driver().wait_for_node(w, NodeRole::button, c.contains.empty() ? "Show all" : "Clear");
    ASSERT_TRUE(undo);
    hand.click_node(w, *undo, 300ms);
    EXPECT_TRUE(wait_until([&] { return names(w) == all; })) << ::testing::PrintToString(names(w));
    const auto close = driver().wait_for_node(w, NodeRole::button, "Close");
    ASSERT_TRUE(close);
    hand.click_node(w, *close, 150ms);
    EXPECT_TRUE(wait_until([&] { return !driver().find_node(w, NodeRole::button, "Close"); }));
  }
  // A filter that hides every row says so, and its link clears the filters.
  {
    SCOPED_TRACE("every row hidden");
    open_popup(9);
    const auto web = check("Web");
    ASSERT_TRUE(web) << log();
    ASSERT_TRUE(driver().press(w, *web));
    const auto close = driver().wait_for_node(w, NodeRole::button, "Close");
    ASSERT_TRUE(close);
    hand.click_node(w, *close, 150ms);
    EXPECT_TRUE(wait_until([&] { return names(w).empty(); }));
    EXPECT_FALSE(driver().find_node(w, NodeRole::link, "Show all downloads"));
    const auto clear = driver().wait_for_node(w, NodeRole::link, "Clear all filters");
    ASSERT_TRUE(clear) << log();
    hand.click_node(w, *clear, 120ms);
    EXPECT_TRUE(wait_until([&] { return names(w) == all; })) << ::testing::PrintToString(names(w));
  }
  // Escape closes either kind of popup, its filter kept.
  for (const std::size_t column : {std::size_t{0}, std::size_t{3}}) {
    SCOPED_TRACE(fmt::format("Escape, column {}", column));
    open_popup(column);
    ASSERT_TRUE(driver().wait_for_node(w, NodeRole::button, "Close"));
    hand.key("Escape");
    EXPECT_TRUE(wait_until([&] { return !driver().find_node(w, NodeRole::button, "Close"); }));
    EXPECT_EQ(names(w), all);
  }
}

// Click, Ctrl+click, Shift+click, a rubber band from the empty space below the rows, Ctrl+A; and
// what a command then acts on: Remove takes the selected downloads out of the list.
TEST_F(DownloadListProgram, SelectionByPointerAndKeys) {
  write_list(Json{{"confirm_delete", false}});
  const UiWindow w = open();
  using V = std::vector<std::string>;
  click(*row(w, "Alpha.zip"));
  EXPECT_TRUE(wait_until([&] { return selected_names(w) == V{"Alpha.zip"}; })) << ::testing::PrintToString(selected_names(w));
  click(*row(w, "bravo.mp3"), {"ctrl"});
  EXPECT_TRUE(wait_until([&] { return selected_names(w) == V{"Alpha.zip", "bravo.mp3"}; }));
  click(*row(w, "Alpha.zip"), {"ctrl"});
  EXPECT_TRUE(wait_until([&] { return selected_names(w) == V{"bravo.mp3"}; }));
  // The Ctrl+click made Alpha the anchor: Shift+click selects from it down.
  click(*row(w, "echo.tar.gz"), {"shift"});
  EXPECT_TRUE(wait_until([&] { return selected_names(w) == V{"Alpha.zip", "bob.txt", "bravo.mp3", "charlie.pdf", "echo.tar.gz"}; }))
      << ::testing::PrintToString(selected_names(w));
  // The band from below the last row up into "charlie.pdf".
  const UiNode last = *row(w, "echo.tar.gz"), third = *row(w, "charlie.pdf");
  drag(last.rect.x + 100, last.rect.y + last.rect.height * 3, third.rect.x + 60, third.rect.y + third.rect.height / 2);
  EXPECT_TRUE(wait_until([&] { return selected_names(w) == V{"bob.txt", "bravo.mp3", "charlie.pdf", "echo.tar.gz"}; }))
      << ::testing::PrintToString(selected_names(w));
  // A plain click on the empty space clears it; Ctrl+A selects every row.
  click(last, {}, 100.0f);
  pointer_to(last.rect.x + 100, last.rect.y + last.rect.height * 4);
  run_tool({"/usr/bin/xdotool", "click", "1"});
  EXPECT_TRUE(wait_until([&] { return selected_names(w).empty(); })) << ::testing::PrintToString(selected_names(w));
  // The driver's keys do not queue behind the pointer's: the click's release, which may wait a
  // frame behind its press on a loaded machine, must have been taken before Ctrl+A comes (else
  // the band it ends selects no row after Ctrl+A selected them all).
  (void)settled(w, frames(w));
  ASSERT_TRUE(driver().send_key(w, "Ctrl+A"));
  V everything = expected_order(99, true);
  std::ranges::sort(everything);
  EXPECT_TRUE(wait_until([&] { return selected_names(w) == everything; }));
  // Keys: Home, Shift+Down twice; then Delete asks to remove those three.
  ASSERT_TRUE(driver().send_key(w, "Home"));
  EXPECT_TRUE(wait_until([&] { return selected_names(w) == V{"delta.iso"}; }));
  ASSERT_TRUE(driver().send_key(w, "Shift+Down"));
  ASSERT_TRUE(driver().send_key(w, "Shift+Down"));
  EXPECT_TRUE(wait_until([&] { return selected_names(w) == V{"Alpha.zip", "charlie.pdf", "delta.iso"}; }))
      << ::testing::PrintToString(selected_names(w));
  // A right click on a selected row keeps the selection for its menu, and "Remove" takes the
  // three selected downloads out of the list.
  const UiNode charlie = *row(w, "charlie.pdf");
  pointer_to(charlie.rect.x + 60, charlie.rect.y + charlie.rect.height / 2);
  run_tool({"/usr/bin/xdotool", "click", "3"});
  std::optional<std::pair<UiWindow, UiNode>> entry;
  ASSERT_TRUE(wait_until([&] {
    for (const UiWindow& mw : driver().windows())
      for (const UiNode& n : driver().nodes(mw))
        if (n.role == NodeRole::menu_item && n.name == "Remove") entry = {mw, n};
    return entry.has_value();
  })) << log();
  EXPECT_EQ(selected_names(w), (V{"Alpha.zip", "charlie.pdf", "delta.iso"}));
  ASSERT_TRUE(driver().press(entry->first, entry->second));
  EXPECT_TRUE(wait_until([&] { return names(w) == V{"bravo.mp3", "bob.txt", "echo.tar.gz"}; }))
      << ::testing::PrintToString(names(w));

  // A selected download that another view does not show is no target of the commands there: the
  // toolbar's Delete in "Unfinished" leaves the finished "bravo.mp3" alone (it took it away unseen).
  fixture::Hand hand;
  // A tree row's name ends with its count, "Unfinished (2)".
  const auto tree_row = [&](std::string_view label) {
    std::optional<UiNode> found;
    wait_until([&] {
      for (const UiNode& n : driver().nodes(w))
        if (n.role == NodeRole::tree_row && n.name.starts_with(label)) found = n;
      return found.has_value();
    });
    return found;
  };
  hand.click_node(w, *row(w, "bravo.mp3"));
  ASSERT_TRUE(wait_until([&] { return selected_names(w) == V{"bravo.mp3"}; }));
  const auto unfinished = tree_row("Unfinished");
  ASSERT_TRUE(unfinished);
  hand.click_node(w, *unfinished);
  ASSERT_TRUE(wait_until([&] { return names(w) == V{"bob.txt", "echo.tar.gz"}; })) << ::testing::PrintToString(names(w));
  std::optional<UiNode> del;
  EXPECT_TRUE(wait_until([&] {
    del = driver().find_node(w, NodeRole::button, "Delete");
    return del && !del->enabled;
  }));
  ASSERT_TRUE(del);
  hand.click_node(w, *del);
  const auto all = tree_row("All Downloads");
  ASSERT_TRUE(all);
  hand.click_node(w, *all);
  EXPECT_TRUE(wait_until([&] { return names(w).size() == 3; })) << ::testing::PrintToString(names(w));
  EXPECT_EQ(names(w), (V{"bravo.mp3", "bob.txt", "echo.tar.gz"}));
  EXPECT_TRUE(selected_names(w).empty());

  // Tab takes the keyboard into the categories tree: the list's cursor row loses its focus and
  // Page Down is no longer the list's; Tab again gives both back.
  const auto focused_row = [&](const std::string& name, bool focused) {
    return wait_until([&] {
      const auto r = row(w, name);
      return r && r->focused == focused;
    });
  };
  hand.click_node(w, *row(w, "bravo.mp3"));
  ASSERT_TRUE(wait_until([&] { return selected_names(w) == V{"bravo.mp3"}; }));
  ASSERT_TRUE(focused_row("bravo.mp3", true));
  hand.key("Tab");
  EXPECT_TRUE(focused_row("bravo.mp3", false));
  hand.key("PageDown");
  (void)settled(w, frames(w));
  EXPECT_EQ(selected_names(w), V{"bravo.mp3"});
  hand.key("Tab");
  EXPECT_TRUE(focused_row("bravo.mp3", true));
  hand.key("PageDown");
  EXPECT_TRUE(wait_until([&] { return selected_names(w) == V{"echo.tar.gz"}; })) << ::testing::PrintToString(selected_names(w));
}

// Letters typed less than a second apart find the next row by the start of its name.
TEST_F(DownloadListProgram, TypeToFindAndAFinishedFileDraggedOut) {
  write_list(Json::object());
  fixture::write_pattern_file(home_ / "Downloads" / "Alpha.zip", 1000);
  const UiWindow w = open();
  using V = std::vector<std::string>;
  click(*row(w, "delta.iso"));
  EXPECT_TRUE(wait_until([&] { return selected_names(w) == V{"delta.iso"}; }));
  struct Step {
    const char* typed;
    const char* found;
  };
  // One letter again and again steps through the names that begin with it.
  for (const Step step : {Step{"b", "bravo.mp3"}, Step{"b", "bob.txt"}, Step{"b", "bravo.mp3"}}) {
    ASSERT_TRUE(driver().type_text(w, step.typed));
    EXPECT_TRUE(wait_until([&] { return selected_names(w) == V{step.found}; })) << step.typed;
  }
  // The search begins anew after a pause of more than a second; "bo" is looked for from the
  // current row on.
  std::this_thread::sleep_for(1200ms);
  ASSERT_TRUE(driver().type_text(w, "bo"));
  EXPECT_TRUE(wait_until([&] { return selected_names(w) == V{"bob.txt"}; }));
  std::this_thread::sleep_for(1200ms);
  ASSERT_TRUE(driver().type_text(w, "AL"));
  EXPECT_TRUE(wait_until([&] { return selected_names(w) == V{"Alpha.zip"}; }));

  // The selected finished row's file dragged out: a press on it that moves on with the button held.
  // A quick click on it with the pointer moved away at once is a click, never a drag.
  const auto drags = [&] {
    const std::string text = log();
    std::size_t n = 0;
    for (std::size_t at = text.find("drag of 1 file(s) out"); at != std::string::npos;
         at = text.find("drag of 1 file(s) out", at + 1))
      ++n;
    return n;
  };
  const UiNode alpha = *row(w, "Alpha.zip");
  const float ax = alpha.rect.x + alpha.rect.width / 2, ay = alpha.rect.y + alpha.rect.height / 2;
  click(alpha);
  pointer_to(ax, ay + alpha.rect.height * 3);
  EXPECT_TRUE(settled(w, frames(w)));
  EXPECT_EQ(drags(), 0u) << log();
  EXPECT_TRUE(wait_until([&] { return selected_names(w) == V{"Alpha.zip"}; }));
  // Pressed far enough from the click that the two are not one double click (which opens the row).
  const int px = static_cast<int>(alpha.rect.x + alpha.rect.width / 2 - 80);
  const int py = static_cast<int>(ay);
  run_tool({"/usr/bin/xdotool", "mousemove", "--window", window_id(), "--sync", std::to_string(px), std::to_string(py)});
  run_tool({"/usr/bin/xdotool", "mousedown", "1"});
  EXPECT_TRUE(settled(w, frames(w)));
  for (int step = 1; step <= 4; ++step) {
    run_tool({"/usr/bin/xdotool", "mousemove", "--window", window_id(), "--sync", std::to_string(px + 12 * step),
              std::to_string(py + 6 * step)});
  }
  run_tool({"/usr/bin/xdotool", "mouseup", "1"});
  EXPECT_TRUE(wait_until([&] { return drags() == 1; }, 20s)) << log();
}

// A finished row dragged and let go over the list itself drops nothing there: the program's own
// window took its file back as a drop, and imported it as a list of links (a text file of
// addresses added them all as downloads; any other showed "No web addresses were found").
TEST_F(DownloadListProgram, ARowDraggedOntoItsOwnListDropsNothing) {
  write_list(Json::object());
  fixture::write_text_file(home_ / "Downloads" / "Alpha.zip", "http://127.0.0.1:9/one.bin\nhttp://127.0.0.1:9/two.bin\n");
  const UiWindow w = open();
  const UiNode alpha = *row(w, "Alpha.zip");
  click(alpha);
  ASSERT_TRUE(wait_until([&] { return selected_names(w) == std::vector<std::string>{"Alpha.zip"}; }));
  // Pressed away from the click, so that the two are not one double click (which opens the row).
  const int px = static_cast<int>(alpha.rect.x + alpha.rect.width / 2 - 80);
  const int py = static_cast<int>(alpha.rect.y + alpha.rect.height / 2);
  run_tool({"/usr/bin/xdotool", "mousemove", "--window", window_id(), "--sync", std::to_string(px), std::to_string(py)});
  run_tool({"/usr/bin/xdotool", "mousedown", "1"});
  EXPECT_TRUE(settled(w, frames(w)));
  for (int step = 1; step <= 6; ++step) {
    run_tool({"/usr/bin/xdotool", "mousemove", "--window", window_id(), "--sync", std::to_string(px + 10 * step),
              std::to_string(py + 20 * step)});
  }
  run_tool({"/usr/bin/xdotool", "mouseup", "1"});
  EXPECT_TRUE(wait_until([&] { return log().find("drag of 1 file(s) out: ") != std::string::npos; }, 20s)) << log();
  EXPECT_NE(log().find("drag of 1 file(s) out: cancelled"), std::string::npos) << log();
  EXPECT_EQ(log().find("drop of"), std::string::npos) << log();
  EXPECT_EQ(rows(w).size(), kDownloads.size()) << ::testing::PrintToString(names(w));
}

// A column made wider by its divider, one hidden from the column menu and one moved to the front
// by dragging its header are written to the list file's `columns` and come back after a restart,
// in Arabic: the widths the user left alone are fitted again for Arabic (its sizes, times and
// dates show whole), the one dragged keeps its width. Sizes of hundreds of kilobytes, which Arabic
// writes wider than English.
TEST_F(DownloadListProgram, ColumnsSurviveARestart) {
  write_list(Json::object(), nullptr, 170);
  UiWindow w = open();
  const UiNode name = *header(w, 0);
  drag(name.rect.x + name.rect.width - 1, name.rect.y + name.rect.height / 2, name.rect.x + name.rect.width + 39,
       name.rect.y + name.rect.height / 2);
  EXPECT_TRUE(wait_until([&] {
    const auto h = header(w, 0);
    return h && h->rect.width >= 185;
  })) << header(w, 0)->rect.width;
  // The column menu from a right click on the header: "Description" hidden.
  const UiNode status = *header(w, 3);
  click(status, {}, status.rect.width / 2);
  pointer_to(status.rect.x + 10, status.rect.y + status.rect.height / 2);
  run_tool({"/usr/bin/xdotool", "click", "3"});
  std::optional<std::pair<UiWindow, UiNode>> entry;
  ASSERT_TRUE(wait_until([&] {
    for (const UiWindow& mw : driver().windows())
      for (const UiNode& n : driver().nodes(mw))
        if (n.role == NodeRole::menu_item && n.name == "Description") entry = {mw, n};
    return entry.has_value();
  })) << log();
  ASSERT_TRUE(driver().press(entry->first, entry->second));
  EXPECT_TRUE(wait_until([&] { return !header(w, 7); }));
  // "Status" dragged onto the left edge of the first column.
  const UiNode source = *header(w, 9);
  const UiNode st = *header(w, 3);
  drag(st.rect.x + st.rect.width / 2, st.rect.y + st.rect.height / 2, source.rect.x + 2, source.rect.y + source.rect.height / 2);
  EXPECT_TRUE(wait_until([&] {
    const auto a = header(w, 3), b = header(w, 9);
    return a && b && a->rect.x < b->rect.x;
  }));
  Json columns;
  EXPECT_TRUE(wait_until([&] {
    const Json list = saved_list();
    if (!list.contains("columns")) return false;
    columns = list["columns"];
    return columns["order"][0] == 3 && columns["visible"][7] == false && columns["widths"][0].get<double>() >= 185;
  })) << saved_list().dump();
  stop();

  Json list = saved_list();
  list["settings"]["language"] = "ar";
  fixture::write_text_file(dir_ / "downloads.json", list.dump());
  w = open();
  EXPECT_FALSE(header(w, 7));
  const auto wide = header(w, 0), first = header(w, 3), second = header(w, 9);
  ASSERT_TRUE(wide && first && second);
  EXPECT_GE(wide->rect.width, 185);
  EXPECT_GT(first->rect.x, second->rect.x) << "from the right in Arabic";
  EXPECT_EQ(saved_list()["columns"], columns);
  std::vector<std::string> cut;
  std::size_t seen = 0;
  for (const UiNode& n : driver().nodes(w)) {
    if (n.role != NodeRole::cell) continue;
    for (const std::string_view column : {"cell-2", "cell-4", "cell-6", "cell-8"}) {
      if (n.author_id != column) continue;
      ++seen;
      if (n.text != n.name) cut.push_back(fmt::format("{}: \"{}\" shown as \"{}\"", column, n.name, n.text));
    }
  }
  EXPECT_EQ(seen, 4 * kDownloads.size());
  EXPECT_TRUE(cut.empty()) << fmt::format("{}", fmt::join(cut, "\n"));
}

// The list of the running program, light and dark, sorted, with a selection (the other
// languages: download_list_languages_test, which brings its own translations).
class DownloadListProgramLooks : public DownloadListProgram, public testing::WithParamInterface<fixture::WindowLook> {};

TEST_P(DownloadListProgramLooks, Screenshots) {
  const Json columns{{"order", {9, 0, 1, 2, 3, 4, 5, 10, 11, 6, 8, 7}},
                     {"widths", {150, 20, 75, 65, 75, 95, 65, 200, 145, 62, 64, 92}},
                     {"visible", Json::array({true, true, true, true, true, true, true, true, true, true, true, true})},
                     {"sort", {0, true}}};
  write_list(Json{{"always_dark", GetParam().dark}, {"window", {10, 10, 1000, 420}}}, columns);
  const UiWindow w = open();
  const auto first = row(w, "Alpha.zip");
  ASSERT_TRUE(first) << log();
  click(*first);
  EXPECT_TRUE(wait_until([&] { return selected_names(w) == std::vector<std::string>{"Alpha.zip"}; }));
  const auto source = header(w, 9), name = header(w, 0);
  ASSERT_TRUE(source && name);
  EXPECT_LT(source->rect.x, name->rect.x);
  EXPECT_TRUE(driver().send_key(w, "Escape"));
  fs::create_directories(ZD_LIST_ARTEFACTS);
  EXPECT_TRUE(driver().screenshot(w, fs::path(ZD_LIST_ARTEFACTS) / GetParam().file_name("list-program")));
}

INSTANTIATE_TEST_SUITE_P(Looks, DownloadListProgramLooks, testing::ValuesIn(fixture::looks({"en"})), fixture::look_name);

}  // namespace
