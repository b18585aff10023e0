// The download list's pure rules: column spans, moving a column, the sort toggle, the filter
// zone and glyph colour, key moves, type-to-find, the rubber band's rows and the node window.
#include <gtest/gtest.h>

#include <algorithm>
#include <compare>
#include <functional>
#include <random>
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
#include "app/list/list_ops.h"
#include "app/list/rows_in_order.h"
#include "core/lower_case.h"
#include "ui/fonts/text_shaper.h"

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

// In a right-to-left line a file name reads left to right as a whole, its extension at its end,
// whatever script its words are in; read from the shaped glyphs of the cell as the list paints it.
TEST(ListRows, AFileNameReadsLeftToRightInARightToLeftLine) {
  const fonts::TextShaper shaper(fonts::Family::tahoma, 13);
  ASSERT_TRUE(shaper.usable());
  for (const std::string_view name : {"تقرير سنوي.zip", "דוח שנתי.zip", "report 2026.zip"}) {
    SCOPED_TRACE(name);
    const std::string shown = list::shown_cell(0, std::string(name));
    const auto glyphs = shaper.shape(shown, true);
    const auto x_of = [&](std::string_view part) {
      const auto at = static_cast<std::uint32_t>(shown.find(part));
      for (const fonts::ShapedGlyph& g : glyphs)
        if (g.cluster == at) return g.x;
      ADD_FAILURE() << "no glyph for " << part;
      return 0.0f;
    };
    EXPECT_LT(x_of(name.substr(0, 2)), x_of(".zip")) << "the name's words, then its extension, left to right";
  }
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
      {"on its way out of the list",
       [](app::App& x) { x.rows_leaving = app::App::RowsLeaving{.listed = {2}, .ids = app::IdMarks({2})}; }, true, true,
       false},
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

// The frame's facts may be those of a pass finished a few frames ago (a long list's pass goes a
// slice at a time); a download added or removed since makes the rows again at once all the same,
// so that each row's id is its entry's, and the look-up of shown downloads follows them, whether
// their ids lie close together or far apart.
TEST(ListShownRows, RowsAddedOrRemovedUnderOlderFactsAreMadeAgainAtOnce) {
  const auto add = [](app::App& a, std::uint64_t id) {
    app::ListEntry e;
    e.item.id = id;
    e.item.file_name = "file-" + std::to_string(id) + ".bin";
    a.items.push_back(std::move(e));
    a.next_id = std::max(a.next_id, id + 1);
  };
  for (const std::uint64_t apart : {1ULL, 1'000'000ULL}) {
    SCOPED_TRACE(apart == 1 ? "ids close together" : "ids far apart");
    app::App a;
    a.items.reserve(8);
    for (std::uint64_t k = 1; k <= 3; ++k) add(a, k * apart);
    a.frame_facts = app::list_facts(a);
    list::ShownRows rows;
    EXPECT_TRUE(rows.refresh(a));
    EXPECT_TRUE(rows.shows(2 * apart));
    EXPECT_FALSE(rows.shows(4 * apart));
    // Removed and another added in one step: as many rows as before, the facts not gathered since.
    a.items.erase(a.items.begin() + 1);
    add(a, 4 * apart);
    EXPECT_TRUE(rows.refresh(a));
    EXPECT_TRUE(rows.shown_changed());
    ASSERT_EQ(rows.size(), a.items.size());
    for (std::size_t row = 0; row < rows.size(); ++row) EXPECT_EQ(rows.ids()[row], rows.entry(a, row).item.id);
    EXPECT_FALSE(rows.shows(2 * apart));
    EXPECT_TRUE(rows.shows(4 * apart));
    EXPECT_FALSE(rows.refresh(a));
  }
}

// The order the list shows, kept and sorted again piece by piece as the downloads, the view and
// the sort change, is always that of a plain stable sort of the view's downloads by each one's
// key: through many random changes (ties, case, unreadable times, queues, running downloads,
// rows added, removed and moved) and every column both ways, from the frame's facts or alone.
TEST(ListShownRows, OrderIsAStableSortOfTheKeysAfterRandomChanges) {
  const auto stable_sorted = [](const app::App& a) {
    const app::IdMarks queued = app::queued_ids(a);
    std::vector<const app::ListEntry*> rows;
    for (const auto& e : a.items) {
      if (a.view.kind == settings::View::Kind::all || e.item.status == store::DownloadStatus::complete) rows.push_back(&e);
    }
    if (const auto sort = a.columns->sort) {
      const auto column = static_cast<app::ListColumn>(std::min<std::uint64_t>(sort->first == 12 ? 7 : sort->first, 11));
      const auto key = [&](const app::ListEntry* e) { return app::sort_key(*e, column, queued.contains(e->item.id)); };
      std::ranges::stable_sort(rows, [&](const app::ListEntry* x, const app::ListEntry* y) {
        const auto kx = key(x), ky = key(y);
        auto order = std::strong_order(kx.first, ky.first);
        if (order == 0) order = kx.second <=> ky.second;
        return sort->second ? order < 0 : order > 0;
      });
    }
    std::vector<std::uint64_t> ids;
    for (const auto* e : rows) ids.push_back(e->item.id);
    return ids;
  };
  const char* names[] = {"a.bin", "A.bin", "b.bin", "B.BIN", "", "z", "Zeta.iso", "file-10.bin", "file-9.bin"};
  const char* texts[] = {"", "mirror", "Mirror", "beta"};
  const std::optional<std::string> stamps[] = {std::nullopt, "Dec 01 10:00:00 2026", "Dec 01 09:59:59 2026",
                                                "Jan 05 00:00:00 2025", "not a time"};
  const double speeds[] = {0.0, 1.0, 250.5, 1e6, -0.0};
  std::mt19937 random(40);
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  std::uint64_t next_id = 1;
  const auto new_entry = [&] {
    app::ListEntry e;
    e.item.id = next_id++;
    e.item.file_name = names[pick(std::size(names))];
    e.item.description = texts[pick(std::size(texts))];
    e.item.added = stamps[pick(std::size(stamps))];
    if (pick(4) != 0) e.item.size = pick(3) * 1000;
    return e;
  };
  for (const bool facts : {false, true}) {
    app::App a;
    a.queues = {store::Queue{.name = "Main download queue"}};
    a.columns = store::Layout{};
    for (int i = 0; i < 40; ++i) a.items.push_back(new_entry());
    list::ShownRows rows;
    for (int step = 0; step < 600; ++step) {
      app::ListEntry& e = a.items[pick(a.items.size())];
      switch (pick(12)) {
        case 0: e.item.file_name = names[pick(std::size(names))]; break;
        case 1: e.item.description = texts[pick(std::size(texts))]; break;
        case 2:  // a try: a new status and time
          e.item.status = static_cast<store::DownloadStatus>((static_cast<std::size_t>(e.item.status) + 1 + pick(4)) % 5);
          e.item.last_try = stamps[pick(std::size(stamps))];
          break;
        case 3:
          e.item.downloaded = pick(e.item.size.value_or(2000) + 1);
          if (e.item.torrent) e.item.torrent->uploaded = pick(5000);
          break;
        case 4:
          if (e.job) e.job.reset();
          else e.job = app::JobSlot{.speed = speeds[pick(std::size(speeds))]};
          break;
        case 5: e.item.torrent = pick(2) != 0 ? std::optional<store::TorrentSpec>(store::TorrentSpec{}) : std::nullopt; break;
        case 6: {
          auto& queued = a.queues[0].items;
          if (const auto at = std::ranges::find(queued, e.item.id); at != queued.end()) queued.erase(at);
          else queued.push_back(e.item.id);
          break;
        }
        case 7: a.items.push_back(new_entry()); break;
        case 8:
          if (a.items.size() > 5) a.items.erase(a.items.begin() + static_cast<std::ptrdiff_t>(pick(a.items.size())));
          break;
        case 9: std::swap(e, a.items[pick(a.items.size())]); break;
        case 10:
          a.view.kind = a.view.kind == settings::View::Kind::all ? settings::View::Kind::finished : settings::View::Kind::all;
          break;
        default:
          a.columns->sort = pick(8) == 0 ? std::nullopt
                                        : std::optional<std::pair<std::uint64_t, bool>>({pick(13), pick(2) != 0});
          break;
      }
      SCOPED_TRACE("step " + std::to_string(step) + (facts ? ", from the facts" : ", alone"));
      if (facts) a.frame_facts = app::list_facts(a);
      rows.refresh(a);
      a.frame_facts.reset();
      const std::vector<std::uint64_t> want = stable_sorted(a);
      ASSERT_EQ(rows.ids(), want);
      std::vector<std::uint64_t> once;
      for (const auto* row : app::rows_in_order(a)) once.push_back(row->item.id);
      ASSERT_EQ(once, want);
      for (std::size_t r = 0; r < rows.size(); ++r) ASSERT_EQ(rows.entry(a, r).item.id, want[r]);
    }
  }
}

}  // namespace
