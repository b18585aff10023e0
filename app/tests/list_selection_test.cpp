// The list's selection operations in download ids, the column filters' row test and the column
// commands on the stored layout.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/list/column_defaults.h"
#include "app/list/column_filters.h"
#include "app/list/id_marks.h"
#include "app/list/list_ops.h"
#include "app/list/selection_ops.h"
#include "app/tests/test_env.h"
#include "texts/tests/texts_env.h"

namespace list_selection_test {

using app::SelectionOp;
using K = SelectionOp::Kind;

// Selection operations are applied step by step to an app object, and the ids, cursor and pivot
// are compared after each one. Operations name rows by position in the shown list, while the
// selection holds download ids, so it doesn't depend on where a row stands. Further tests cover
// the id set, the test that decides whether a row passes the column filters, and the commands that
// change the stored column layout. The last of them works on a real app object, where filters
// decide which ids count as shown.
struct Selected {
  std::vector<std::uint64_t> ids;  // in the order selected
  // Both are ids. The cursor is the row last acted on, and the pivot is the fixed end from which a
  // range is measured.
  std::optional<std::uint64_t> cursor, pivot;
};

TEST(ListSelection, OperationsInShownOrder) {
  // Each id is its row position plus 10, so mixing up the two shows at once: row 2 is id 12.
  const std::vector<std::uint64_t> shown = {10, 11, 12, 13, 14, 15};
  struct Step {
    SelectionOp op;
    Selected after;
  };
  struct Case {
    const char* name;
    // Steps build on each other: each expects the state the one before it left.
    std::vector<Step> steps;
  };
  // In the first case the pivot stays at 12 while the cursor moves. The range to row 5 gives 12 to
  // 15, and the range to row 0 replaces that with 10 to 12, listed in shown order although it runs
  // upwards. With keep set, a range adds just the ids not yet selected: 11 and 14 stay in place
  // and 15 goes to the end.
  const std::vector<Case> cases = {
      {"click, shift-click, shift-click back",
       {{{.kind = K::click, .row = 2}, {{12}, 12, 12}},
        {{.kind = K::range, .row = 5}, {{12, 13, 14, 15}, 15, 12}},
        {{.kind = K::range, .row = 0}, {{10, 11, 12}, 10, 12}}}},
      {"ctrl+shift keeps and adds without duplicates",
       {{{.kind = K::click, .row = 1}, {{11}, 11, 11}},
        {{.kind = K::toggle, .row = 4}, {{11, 14}, 14, 14}},
        {{.kind = K::range, .row = 5, .keep = true}, {{11, 14, 15}, 15, 14}}}},
      {"toggling the only row leaves nothing but keeps the cursor",
       {{{.kind = K::click, .row = 3}, {{13}, 13, 13}}, {{.kind = K::toggle, .row = 3}, {{}, 13, 13}}}},
      {"a drag with ctrl keeps the earlier selection and shrinks again",
       {{{.kind = K::click, .row = 0}, {{10}, 10, 10}},
        {{.kind = K::drag, .keep = true, .rows = {2, 3, 4}}, {{10, 12, 13, 14}, 14, 14}},
        {{.kind = K::drag, .keep = true, .rows = {2}}, {{10, 12}, 12, 12}},
        {{.kind = K::end_drag}, {{10, 12}, 12, 12}},
        {{.kind = K::drag, .rows = {5}}, {{15}, 15, 15}}}},
      {"select all keeps a shown cursor; focus moves only the cursor",
       {{{.kind = K::click, .row = 4}, {{14}, 14, 14}},
        {{.kind = K::select_all}, {{10, 11, 12, 13, 14, 15}, 14, 14}},
        {{.kind = K::focus, .row = 1}, {{10, 11, 12, 13, 14, 15}, 11, 14}}}},
      {"ctrl-clicks keep their order, and a row deselected goes last when selected again",
       {{{.kind = K::click, .row = 3}, {{13}, 13, 13}},
        {{.kind = K::toggle, .row = 1}, {{13, 11}, 11, 11}},
        {{.kind = K::toggle, .row = 2}, {{13, 11, 12}, 12, 12}},
        {{.kind = K::toggle, .row = 3}, {{11, 12}, 13, 13}},
        {{.kind = K::toggle, .row = 3}, {{11, 12, 13}, 13, 13}},
        {{.kind = K::range, .row = 5, .keep = true}, {{11, 12, 13, 14, 15}, 15, 13}}}},
      {"a drag adds its rows after the kept ones, in the order given",
       {{{.kind = K::click, .row = 4}, {{14}, 14, 14}},
        {{.kind = K::drag, .keep = true, .rows = {3, 2, 4}}, {{14, 13, 12}, 12, 12}}}},
      {"a row past the end changes nothing",
       {{{.kind = K::click, .row = 1}, {{11}, 11, 11}}, {{.kind = K::click, .row = 6}, {{11}, 11, 11}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new app for each case, so that no selection leaks from one into the next.
    app::App a;
    // Lives across the steps of a case because a drag needs the selection it started from. After
    // rows 2, 3, 4 the drag shrinks to row 2, and the result is 10 and 12: the kept 10 plus the
    // current rows. Ending the drag lets the next one start afresh.
    app::DragBase base;
    for (const Step& s : c.steps) {
      app::apply_selection(a, s.op, shown, base);
      // Compared as a sequence, so the order of selecting is tested too, not just which ids are
      // in.
      EXPECT_EQ(a.selection.ids(), s.after.ids);
      // Actions on the selection take their targets in the same order.
      EXPECT_EQ(app::action_targets(a, false, 0), s.after.ids);
      EXPECT_EQ(a.selection_cursor, s.after.cursor);
      EXPECT_EQ(a.selection_pivot, s.after.pivot);
    }
  }
  app::App empty;
  app::DragBase base;
  app::apply_selection(empty, {.kind = K::select_all}, {}, base);
  // With no rows shown there is nothing for the cursor to stand on, so selecting all must leave it
  // unset.
  EXPECT_FALSE(empty.selection_cursor);
}

// Close ids are kept as bits, far-apart ones sorted: either way each id once, and nothing else.
TEST(ListSelection, IdMarksHoldTheirIdsAndNoOthers) {
  struct Case {
    const char* name;
    std::vector<std::uint64_t> ids;
    // Mostly direct neighbours of held ids and values outside their range, where an error of one
    // or a wrong bit position would show.
    std::vector<std::uint64_t> absent;
  };
  const std::vector<Case> cases = {
      {"none", {}, {0, 1}},
      {"close, with repeats", {5, 3, 5, 4, 9, 3}, {0, 2, 6, 8, 10, 1ULL << 40}},
      {"far apart", {7, 1ULL << 40, 7, UINT64_MAX, 12}, {0, 8, 11, 13, (1ULL << 40) + 1, UINT64_MAX - 1}},
      {"a list's ids", [] {
         std::vector<std::uint64_t> v;
         // Counts down over the even numbers to 2, which gives 50,000 ids in descending order. The
         // start must be even: an odd one would step from 1 below zero, wrap round and never end.
         for (std::uint64_t id = 100'000; id > 0; id -= 2) v.push_back(id);
         return v;
       }(), {1, 3, 99'999, 100'001, 100'002}},
  };
  for (const auto& c : cases) {
    const app::IdMarks marks(c.ids);
    std::vector<std::uint64_t> want = c.ids;
    // Sorting comes first because unique drops only repeats that stand next to each other. The ids
    // 5, 3, 5, 4, 9, 3 become 3, 4, 5, 9, so the expected size is 4.
    std::ranges::sort(want);
    want.erase(std::ranges::unique(want).begin(), want.end());
    EXPECT_EQ(marks.size(), want.size()) << c.name;
    EXPECT_EQ(marks.empty(), want.empty()) << c.name;
    std::vector<std::uint64_t> held = marks.ids();
    // The order in which the ids come back is not part of what is tested.
    std::ranges::sort(held);
    EXPECT_EQ(held, want) << c.name;
    for (const auto id : want) EXPECT_TRUE(marks.contains(id)) << c.name << " " << id;
    for (const auto id : c.absent) EXPECT_FALSE(marks.contains(id)) << c.name << " " << id;
  }
}

TEST(ListFilters, RowTest) {
  using F = app::ColumnFilter;
  app::RowTexts row;
  // Mixed case with letters outside ASCII, so that a filter folding just A to Z would miss "ÜNÏ".
  row.file_name = "Ünïcode README.TXT";
  row.status = "Complete";
  row.state_key = "Complete";
  row.source = "Web";
  row.queued = true;
  // Sets one column's filter and leaves the others at their default, which lets rows through.
  const auto with = [](std::size_t column, F f) {
    app::ColumnFilters filters{};
    filters[column] = std::move(f);
    return filters;
  };
  app::ColumnFlags all{};
  all.fill(true);
  app::ColumnFlags no_status = all;
  // Column 3 is the status. Hiding it switches its filter off, so a row can't be left out by a
  // filter on a column that isn't visible.
  no_status[3] = false;
  struct Case {
    const char* name;
    app::ColumnFilters filters;
    app::ColumnFlags visible;
    bool passes;
  };
  // A show filter lists the values let through, so an empty list lets none through, unlike having
  // no filter. The row is in a queue, which is why asking for "Not in a queue" fails it.
  const std::vector<Case> cases = {
      {"no filter", {}, all, true},
      {"contains ignores case", with(0, {.kind = F::Kind::contains, .text = "readme.txt"}), all, true},
      {"contains folds beyond ASCII", with(0, {.kind = F::Kind::contains, .text = "ÜNÏ"}), all, true},
      {"contains misses", with(0, {.kind = F::Kind::contains, .text = "zip"}), all, false},
      {"status shown", with(3, {.kind = F::Kind::show, .values = {"Complete", "Error"}}), all, true},
      {"status not shown", with(3, {.kind = F::Kind::show, .values = {"Waiting"}}), all, false},
      {"an empty show list fails every row", with(3, {.kind = F::Kind::show}), all, false},
      {"a hidden column's filter does not act", with(3, {.kind = F::Kind::show}), no_status, true},
      {"queue column by the in-queue flag", with(1, {.kind = F::Kind::show, .values = {"Not in a queue"}}), all, false},
      {"source by its text", with(9, {.kind = F::Kind::show, .values = {"Web"}}), all, true},
  };
  for (const Case& c : cases) EXPECT_EQ(app::row_passes_filters(c.filters, c.visible, row), c.passes) << c.name;
  EXPECT_EQ(app::filter_values(3).size(), 5u);
  EXPECT_EQ(app::filter_values(3)[2], "Waiting");
  // The file name has no fixed set of values to offer, so its list is empty.
  EXPECT_TRUE(app::filter_values(0).empty());
}

// Filters leave rows out of what the list, Select All and Find see; the column commands change
// the stored layout.
TEST(ListFilters, ShownRowsAndColumnCommands) {
  zdtest::use_language("en");
  app::App a;
  for (const char* name : {"a.zip", "b.iso", "c.zip"}) {
    (void)app::add_item(a, app::AddRequest{.address = url::Url::parse(std::string("https://a.example/") + name).value(),
                                           .target = std::string("/srv/dl/") + name});
  }
  // Matches a.zip and c.zip whatever the case, which leaves two of the three downloads shown.
  a.column_filters[0] = {.kind = app::ColumnFilter::Kind::contains, .text = ".ZIP"};
  EXPECT_EQ(app::shown_row_ids(a).size(), 2u);
  app::toggle_column(a, 0);  // the file name stays
  // The layout is optional until something is stored in it. Either state is fine here as long as
  // the file name column was not hidden.
  ASSERT_TRUE(!a.columns || a.columns->visible[0]);
  app::toggle_column(a, 3);
  // Hiding the status column must have stored a layout, and the lines below dereference it.
  ASSERT_TRUE(a.columns);
  EXPECT_FALSE(a.columns->visible[3]);
  // Width, visibility and sort now all differ from the defaults, so the reset shows which of them
  // it restores and which it leaves alone.
  a.columns->widths[2] = 300;
  a.columns->sort = std::pair<std::uint64_t, bool>(2, false);
  app::reset_column_layout(a);
  EXPECT_EQ(a.columns->widths, app::default_column_layout().widths);
  EXPECT_TRUE(a.columns->visible[3]);
  EXPECT_EQ(a.columns->sort, (std::pair<std::uint64_t, bool>(2, false)));  // the sort stays
  app::arrange_list(a, 0);
  EXPECT_EQ(a.columns->sort, (std::pair<std::uint64_t, bool>(0, true)));
  // No column means no sort at all, so the stored pair is removed rather than replaced.
  app::arrange_list(a, std::nullopt);
  EXPECT_FALSE(a.columns->sort);
  app::clear_column_filters(a);
  // With the filter gone b.iso is shown again, so the filter had hidden it without removing it
  // from the list.
  EXPECT_EQ(app::shown_row_ids(a).size(), 3u);
}

}  // namespace list_selection_test
