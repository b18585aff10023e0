// The download list's pure rules: column spans, moving a column, the sort toggle, the filter
// zone and glyph colour, key moves, type-to-find, the rubber band's rows and the node window.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "windows/list/column_spans.h"
#include "windows/list/filter_glyph.h"
#include "windows/list/filter_popup.h"
#include "windows/list/list_header.h"
#include "windows/list/list_keys.h"
#include "windows/list/list_rows.h"
#include "windows/list/shown_rows.h"
#include "windows/list/type_to_find.h"
#include "app/app.h"
#include "app/list/list_facts.h"
#include "core/lower_case.h"

namespace {
std::string utf8_lower(const std::string& s) { return utf8::to_lower(s); }
}  // namespace

namespace {

using list::ColumnSpan;

list::ListView three_columns() {
  list::ListView v = list::default_columns();
  v.order = {0, 2, 3, 1, 4, 5, 6, 7, 8, 9, 10, 11};
  v.visible.fill(false);
  v.visible[0] = v.visible[2] = v.visible[3] = true;
  v.widths[0] = 200;
  v.widths[2] = 70;
  v.widths[3] = 90;
  return v;
}

TEST(ListColumns, SpansFromTheLeftLessTheScroll) {
  list::ListView v = three_columns();
  v.scroll_x = 30;
  EXPECT_EQ(list::column_spans(10, v),
            (std::vector<ColumnSpan>{{0, -20, 179}, {2, 180, 249}, {3, 250, 339}}));
  EXPECT_EQ(list::total_width(v), 360);
  const auto spans = list::column_spans(10, v);
  EXPECT_EQ(list::divider_at(spans, 183)->column, 0u);
  EXPECT_FALSE(list::divider_at(spans, 200));
  EXPECT_EQ(list::span_at(spans, 200)->column, 2u);
}

TEST(ListColumns, MovingAColumn) {
  const list::ListView v = three_columns();
  const auto spans = list::column_spans(0, v);  // 0: 0-199, 2: 200-269, 3: 270-359
  struct Case {
    std::size_t moved;
    float x;
    std::vector<std::uint64_t> order;
  };
  const std::vector<Case> cases = {
      {0, 365, {2, 3, 0, 1, 4, 5, 6, 7, 8, 9, 10, 11}},  // to the end; hidden ones behind, in order
      {3, 5, {3, 0, 2, 1, 4, 5, 6, 7, 8, 9, 10, 11}},    // to the front
      {2, 210, {0, 2, 3, 1, 4, 5, 6, 7, 8, 9, 10, 11}},  // on its own place
      {2, 265, {0, 2, 3, 1, 4, 5, 6, 7, 8, 9, 10, 11}},  // its own right edge: no change
      {0, 250, {2, 0, 3, 1, 4, 5, 6, 7, 8, 9, 10, 11}},
  };
  for (const Case& c : cases) EXPECT_EQ(list::moved_order(v, spans, c.moved, c.x), c.order) << c.moved << " to " << c.x;
}

TEST(ListColumns, SortToggleAndFilterZone) {
  list::ListView v = list::default_columns();
  list::toggle_sort(v, 2);
  EXPECT_EQ(std::pair(v.sort_column, v.sort_direction), (std::pair<std::uint64_t, std::uint8_t>(2, 1)));
  list::toggle_sort(v, 2);
  EXPECT_EQ(v.sort_direction, 0);
  list::toggle_sort(v, 2);
  EXPECT_EQ(v.sort_direction, 2);
  list::toggle_sort(v, 5);
  EXPECT_EQ(std::pair(v.sort_column, v.sort_direction), (std::pair<std::uint64_t, std::uint8_t>(5, 1)));
  // The zone keeps clear of the sort mark on the sort column; a narrow cell starts it 2 pt in.
  EXPECT_EQ(list::filter_zone({5, 100, 194}, v), (std::pair<float, float>(164, 176)));
  EXPECT_EQ(list::filter_zone({2, 100, 194}, v), (std::pair<float, float>(178, 190)));
  EXPECT_EQ(list::filter_zone({1, 100, 119}, v), (std::pair<float, float>(103, 115)));
  EXPECT_EQ(list::faded(palette::Colour::rgba(200, 100, 1, 255), 0.45f), palette::Colour::rgba(90, 45, 0, 115));
  EXPECT_EQ(list::filter_popup_height(3), 148);
  EXPECT_EQ(list::filter_popup_height(1), 94);
  EXPECT_EQ(list::filter_popup_height(0), 92);
}

TEST(ListKeys, MovesFromTheCursor) {
  using widgets::Key;
  const list::RowsInView v{.first = 10, .page = 5, .count = 40};
  struct Case {
    Key key;
    std::optional<std::size_t> cursor;
    std::optional<std::size_t> to;
  };
  const std::vector<Case> cases = {
      {Key::down, 3, 4},        {Key::up, 0, 0},         {Key::down, 39, 39},      {Key::down, std::nullopt, 0},
      {Key::page_down, 11, 14}, {Key::page_down, 14, 19}, {Key::page_up, 14, 10},   {Key::page_up, 10, 5},
      {Key::page_up, 2, 0},     {Key::home, 20, 0},       {Key::end, 3, 39},        {Key::left, 3, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(list::key_target(c.key, c.cursor, v), c.to) << int(c.key);
  EXPECT_FALSE(list::key_target(Key::down, 0, {.first = 0, .page = 1, .count = 0}));
}

TEST(ListTypeToFind, StepsRestartsAndFolds) {
  const auto run = [](std::vector<std::string> names, std::optional<std::size_t> cursor,
                      std::vector<std::pair<std::string, double>> typed) {
    for (std::string& n : names) n = utf8_lower(n);
    list::FindBuffer buffer;
    std::vector<std::optional<std::size_t>> found;
    for (const auto& [text, at] : typed) {
      const auto row = list::type_to_find(buffer, text, at, cursor, names.size(), [&](std::size_t i) { return names[i]; });
      if (row) cursor = row;
      found.push_back(row);
    }
    return found;
  };
  using R = std::vector<std::optional<std::size_t>>;
  EXPECT_EQ(run({"a1", "b", "a2"}, 0, {{"a", 1}, {"a", 1.5}}), (R{2, 0}));
  EXPECT_EQ(run({"abc", "axe"}, 0, {{"a", 1}, {"b", 1.2}}), (R{1, 0}));
  EXPECT_EQ(run({"bob", "bo", "x"}, 2, {{"b", 1}, {"o", 1.1}}), (R{0, 0}));
  // A pause over one second starts anew; exactly one second does not.
  EXPECT_EQ(run({"ab", "b", "ba"}, 0, {{"a", 1}, {"b", 2.0}}), (R{0, 0}));
  EXPECT_EQ(run({"ab", "b", "ba"}, 0, {{"a", 1}, {"b", 2.01}}), (R{0, 1}));
  EXPECT_EQ(run({"x", "README.TXT"}, 0, {{"REA", 1}}), (R{1}));
  // A first space is not searched; after a letter it is part of the text.
  EXPECT_EQ(run({"a b", "ab"}, std::nullopt, {{" ", 1}, {"a", 1.1}, {" ", 1.2}}), (R{std::nullopt, 0, 0}));
  EXPECT_FALSE(list::typed_text_varies("ééé"));
  EXPECT_TRUE(list::typed_text_varies("éa"));
  EXPECT_EQ(run({}, std::nullopt, {{"a", 1}}), (R{std::nullopt}));
}

TEST(ListRows, RubberBandAndNodeWindow) {
  EXPECT_EQ(list::band_rows(25, 5, 10, 10), (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(list::band_rows(15, 500, 10, 4), (std::vector<std::size_t>{1, 2, 3}));
  EXPECT_TRUE(list::band_rows(0, 10, 10, 0).empty());
  EXPECT_EQ(list::node_window(200, 50, 20), (std::pair<std::size_t, std::size_t>(0, 200)));
  EXPECT_EQ(list::node_window(1000, 500, 20), (std::pair<std::size_t, std::size_t>(360, 660)));
  EXPECT_EQ(list::node_window(1000, 990, 20), (std::pair<std::size_t, std::size_t>(700, 1000)));
  EXPECT_EQ(list::node_window(1000, 10, 20), (std::pair<std::size_t, std::size_t>(0, 300)));
}

// The rows are made again when what their order or filters read changes, whether the entries'
// part is read from the window's facts of the frame or gathered by the list itself; the facts'
// fold of the rows as drawn (name, size, bytes, status) changes with them, a rename to a name as
// long too.
TEST(ListShownRows, MadeAgainWhenAnEntryChangesFromTheFramesFactsOrAlone) {
  const auto three = [](app::App& a) {
    for (std::uint64_t id = 1; id <= 3; ++id) {
      app::ListEntry e;
      e.item.id = id;
      e.item.file_name = "file-" + std::to_string(id) + ".bin";
      e.item.size = 1000 * id;
      a.items.push_back(std::move(e));
    }
    a.columns = store::Layout{};
  };
  struct Case {
    const char* name;
    std::function<void(app::App&)> change;
    bool made_again;   // by name order
    bool live_sort;    // made again when sorted by size
    bool drawn_print;  // the facts' fold of the rows as drawn changes
  };
  const Case cases[] = {
      {"nothing", [](app::App&) {}, false, false, false},
      {"status", [](app::App& x) { x.items[1].item.status = store::DownloadStatus::complete; }, true, true, true},
      {"renamed, as long", [](app::App& x) { x.items[0].item.file_name = "file-9.bin"; }, true, true, true},
      {"renamed, longer", [](app::App& x) { x.items[0].item.file_name = "file-10.bin"; }, true, true, true},
      {"description", [](app::App& x) { x.items[2].item.description = "mirror"; }, true, true, false},
      {"category", [](app::App& x) { x.items[2].item.category = settings::BuiltinCategory::music; }, true, true, false},
      {"bytes", [](app::App& x) { x.items[1].item.downloaded = 500; }, false, true, true},
      {"removed", [](app::App& x) { x.items.pop_back(); }, true, true, true},
  };
  for (const bool facts : {false, true}) {
    for (const bool live : {false, true}) {
      app::App b;
      three(b);
      b.columns->sort = std::pair<std::uint64_t, bool>(live ? 2 : 0, true);
      list::ShownRows rows;
      const auto frame = [&] {
        if (facts) b.frame_facts = app::list_facts(b);
        const bool made = rows.refresh(b);
        b.frame_facts.reset();
        return made;
      };
      EXPECT_TRUE(frame());
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (facts ? ", from the facts" : ", alone") + (live ? ", by size" : ", by name"));
        const std::uint64_t drawn = app::list_facts(b).rows_print;
        c.change(b);
        EXPECT_EQ(frame(), live ? c.live_sort : c.made_again);
        EXPECT_EQ(app::list_facts(b).rows_print != drawn, c.drawn_print);
      }
    }
  }
}

}  // namespace
