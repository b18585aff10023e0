// The rules of a popup menu level: its access keys, its size, where it goes on the screen and what
// its keys do.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ui/menu/access_key.h"
#include "ui/menu/menu_layout.h"
#include "ui/menu/popup_box.h"
#include "ui/menu/popup_menu.h"
#include "ui/widgets/popup_state.h"
#include "ui/widgets/ui_state.h"
#include "ui/menu/popup_keys.h"
#include "ui/menu/shortcut_hint.h"

namespace {

using chrome::Area;
using chrome::LevelSize;
using chrome::MenuRow;
using chrome::Point;
using chrome::RowKind;
using widgets::Key;

// The key is a position in the text after its marks are taken out, counted in characters:
// "Ö&ffnen" gives 1 although Ö takes two bytes in UTF-8. Pairs are read from the left, so "&&&x"
// is a literal & followed by a marked x, text "&x" and key 1. Of several marks the last one counts
// and the others just vanish ("&a&b" is "ab" with key 1), and an & with nothing after it stays in
// the text.
TEST(MenuAccessKey, MarksPairsAndCharacters) {
  struct Case {
    const char* label;
    const char* text;
    std::optional<std::size_t> key;
  };
  for (const Case& c : {Case{"&Exit", "Exit", 0}, Case{"E&xport", "Export", 1}, Case{"Remove with &files", "Remove with files", 12},
                        Case{"Save && Exit", "Save & Exit", std::nullopt}, Case{"&&&x", "&x", 1},
                        Case{"a&", "a&", std::nullopt}, Case{"&a&b", "ab", 1}, Case{"Ö&ffnen", "Öffnen", 1},
                        Case{"", "", std::nullopt}, Case{"&&", "&", std::nullopt}}) {
    const chrome::AccessKeyLabel got = chrome::parse_access_key(c.label);
    EXPECT_EQ(got.text, c.text) << c.label;
    EXPECT_EQ(got.key, c.key) << c.label;
  }
  // access_letter answers with the marked letter itself, in lower case, so a caller can compare it
  // with a typed key whatever the label's case. A doubled & marks nothing, so "A && B" has no
  // letter.
  EXPECT_EQ(chrome::access_letter("Select &all"), 'a');
  EXPECT_EQ(chrome::access_letter("Cu&T"), 't') << "compared in lower case";
  EXPECT_EQ(chrome::access_letter("Ö&ffnen"), 'f');
  EXPECT_EQ(chrome::access_letter("&Ö"), std::nullopt) << "only letters and digits have a key";
  EXPECT_EQ(chrome::access_letter("A && B"), std::nullopt);
}

// Unlike access_letter, this falls back to the label's first character when nothing is marked
// ("Queues" gives "q"), and it isn't held to ASCII: Ä and Cyrillic letters are lowered too. The
// answer is a string because lower-casing can lengthen a character: U+0130 becomes an i and a
// combining dot, two code points. An empty label gives an empty string, which a caller must not
// take for a key.
TEST(MenuAccessKey, KeyCharacterForAlt) {
  struct Case {
    const char* label;
    const char* key;
  };
  for (const Case& c : {Case{"&Tasks", "t"}, Case{"Clear all &filters", "f"}, Case{"Queues", "q"},
                        Case{"&&Co", "&"}, Case{"", ""}, Case{"&\u00c4mter", "\u00e4"}, Case{"\u0130stanbul", "i\u0307"},
                        Case{"\u30d5\u30a1\u30a4\u30eb(&F)", "f"}, Case{"\u0424\u0430\u0439\u043b", "\u0444"}}) {
    EXPECT_EQ(chrome::access_key_char(c.label), c.key) << c.label;
  }
}

// The radius is held between 0 and 255 and made whole, 4.4 becoming 4. Not-a-number needs its own
// answer, 0, since it passes through ordinary comparisons and converting it to an integer is
// undefined.
TEST(MenuPopupBox, RadiusOfTheTheme) {
  EXPECT_EQ(chrome::popup_box_radius(300), 255);
  EXPECT_EQ(chrome::popup_box_radius(-4), 0) << "square corners";
  EXPECT_EQ(chrome::popup_box_radius(4.4f), 4);
  EXPECT_EQ(chrome::popup_box_radius(std::nanf("")), 0);
}

// A menu opened with a submenu open: the row's submenu and its first row highlighted, the cues
// on; asked again with another row, both follow it.
TEST(MenuPopupSubmenu, OpensWithTheRowsSubmenuHighlighted) {
  widgets::UiState state;
  // open_popup_submenu takes no state argument: it writes into whichever window state is current,
  // so the local one has to be installed before the call.
  widgets::set_current_window_state(&state, 1);
  // The id comes from the same name that is passed to open_popup_submenu. The checks find the
  // entries only while both sides derive their ids alike, from the popup's id and the words
  // "open-submenu" and "kb".
  const widgets::WidgetId popup = chrome::popup_id("menu-3");
  chrome::open_popup_submenu("menu-3", 2);
  EXPECT_EQ(state.get<std::uint32_t>(widgets::state_id("open-submenu", popup)), 2u);
  EXPECT_EQ(state.get<widgets::PopupKeyboardState>(widgets::state_id("kb", popup)),
            (widgets::PopupKeyboardState{2u, 0u}));
  EXPECT_TRUE(widgets::keyboard_cues_on());
  // The second call finds entries already there and has to replace them: the open submenu and the
  // highlighted row both go from 2 to 5, and the highlight inside the submenu is on row 0 again.
  chrome::open_popup_submenu("menu-3", 5);
  EXPECT_EQ(state.get<std::uint32_t>(widgets::state_id("open-submenu", popup)), 5u);
  EXPECT_EQ(state.get<widgets::PopupKeyboardState>(widgets::state_id("kb", popup)),
            (widgets::PopupKeyboardState{5u, 0u}));
  // The state is a local, so it is detached before it goes out of scope; a later test would
  // otherwise find a dead object as the current state. The checks above are EXPECTs, which don't
  // return on failure, so this line is still reached.
  widgets::set_current_window_state(nullptr, 0);
}

// Stands in for a font in which each byte has one width, so that sizes can be worked out by hand:
// at 7 the text "Exit" is 28 wide. It counts bytes, so it suits ASCII labels only. The two widths
// are captured by value because the returned functions outlive the parameters.
chrome::LabelWidths fixed_widths(float classic, float shaped) {
  return {[=](std::string_view t) { return classic * static_cast<float>(t.size()); },
          [=](std::string_view t) { return shaped * static_cast<float>(t.size()); }};
}

MenuRow item(const char* label, bool enabled = true) { return MenuRow{RowKind::item, enabled, false, label, 0, {}}; }
// Without children the row is still a submenu, one that opens empty; SubmenuLevels uses that for
// "&Empty".
MenuRow submenu(const char* label, std::vector<MenuRow> children = {}, bool enabled = true) {
  return MenuRow{RowKind::submenu, enabled, false, label, 0, std::move(children)};
}
MenuRow hinted(const char* label, const char* hint) { return MenuRow{RowKind::item, true, false, label, 0, {}, hint}; }

// The expected sizes add up from a few parts. A level is 6 high plus 22 for an item or a submenu
// row and 9 for a separator: 6 + 22 + 9 + 22 = 59. Its width is 68 plus the widest label, and 18
// more in the case with a submenu row: 28 + 38 + 48 = 114, against 96 for a plain item of that
// width.
TEST(MenuLayout, LevelSizes) {
  struct Case {
    const char* what;
    std::vector<MenuRow> rows;
    chrome::LabelWidths widths;
    LevelSize size;
  };
  // The shaped width replaces the classic one only when it is more than 1 wider: "Exit" at 7.2 is
  // 28.8 and stays 28, at 7.5 it is 30 and wins. A hint is measured by its shaped width alone,
  // rounded up so that it isn't cut: 6 x 6.1 = 36.6 gives 37.
  const Case cases[] = {
      {"no rows", {}, fixed_widths(7, 6), {68, 6}},
      {"one item, classic width wins", {item("&Exit")}, fixed_widths(7, 7.2f), {28 + 68, 28}},
      {"shaped width more than one wider", {item("&Exit")}, fixed_widths(7, 7.5f), {30 + 68, 28}},
      {"item, separator, submenu", {item("&Open"), MenuRow::separator(), submenu("&More")}, fixed_widths(7, 6),
       {28 + 38 + 48, 59}},
      {"separator only", {MenuRow::separator()}, fixed_widths(7, 6), {68, 15}},
      // "Find" 28 + gap 28 + the hint's shaped width 6 x 6 = 36; the bracketed key is not measured.
      {"a key hint in a column of its own", {hinted("Find (Ctrl-F)", "Ctrl+F")}, fixed_widths(7, 6),
       {28 + 28 + 36 + 68, 28}},
      {"without a hint the label is measured whole", {item("Find (Ctrl-F)")}, fixed_widths(7, 6), {13 * 7 + 68, 28}},
      {"the hint's width rounds up", {hinted("&New", "Ctrl+N")}, fixed_widths(7, 6.1f), {21 + 28 + 37 + 68, 28}},
  };
  for (const Case& c : cases) EXPECT_EQ(chrome::level_size(c.rows, c.widths), c.size) << c.what;
}

// Areas are left, top, right, bottom. Each axis is settled by itself: the level is first turned to
// the other side of its point if it would cross an edge, then pushed inside the work area. Without
// a work area there are no edges to cross, and only the right-to-left turn remains.
TEST(MenuLayout, PlacementInsideTheWorkArea) {
  const Area work{0, 0, 1000, 700};
  const Area parent{700, 100, 900, 300};
  struct Case {
    const char* what;
    Point at;
    LevelSize size;
    std::optional<Area> parent;
    std::optional<Area> work;
    bool rtl;
    Point placed;
  };
  // At 900 a level 200 wide would end at 1100, past 1000, so it opens leftwards from 700. A
  // submenu turns about its parent instead and overlaps it by 4: 700 + 4 - 200 = 504. At the
  // bottom a first level turns up, 650 - 150 = 500, while a submenu only slides, 700 - 150 = 550.
  // When the level is larger than the area, the left and top edges win: 300 wide between 850 and
  // 1000 is placed at 850.
  const Case cases[] = {
      {"fits", {100, 100}, {200, 150}, std::nullopt, work, false, {100, 100}},
      {"crosses the right edge: opens leftwards", {900, 100}, {200, 150}, std::nullopt, work, false, {700, 100}},
      {"a submenu flips to its parent's left side", {894, 100}, {200, 150}, parent, work, false, {504, 100}},
      {"crosses the bottom: opens upwards", {100, 650}, {200, 150}, std::nullopt, work, false, {100, 500}},
      {"a submenu moves up to the bottom", {100, 650}, {200, 150}, parent, work, false, {100, 550}},
      {"taller than the work area: its top on the top edge", {100, 650}, {200, 900}, std::nullopt, work, false, {100, 0}},
      {"right-to-left opens leftwards", {500, 100}, {200, 150}, std::nullopt, work, true, {300, 100}},
      {"right-to-left at the left edge opens rightwards", {100, 100}, {200, 150}, std::nullopt, work, true, {100, 100}},
      {"right-to-left rightwards, kept inside the right edge", {900, 100}, {300, 150}, std::nullopt,
       Area{850, 0, 1000, 700}, true, {850, 100}},
      {"no work area: as asked", {900, 650}, {200, 150}, std::nullopt, std::nullopt, false, {900, 650}},
      {"no work area, right-to-left: leftwards", {900, 650}, {200, 150}, std::nullopt, std::nullopt, true, {700, 650}},
      {"left of the work area", {-50, -20}, {200, 150}, std::nullopt, work, false, {0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(chrome::place_level(c.at, c.size, c.parent, c.work, c.rtl), c.placed) << c.what;
}

// The split goes by the look of the last bracket, not by a list of known keys: "(Fast)" is dropped
// as if it were one, while "(large)" and "(read only)" stay. Only one bracket is taken, so "A (B)
// (Ctrl+B)" keeps "(B)", and a label that is nothing but a bracket is kept, or its row would be
// blank. Blanks at the end go in either case, the wide U+3000 included.
TEST(MenuShortcutHint, BracketedKeysDropped) {
  struct Case {
    const char* text;
    const char* shown;
  };
  for (const Case& c : {Case{"Find (Ctrl-F)", "Find"}, Case{"Find Next (F3)", "Find Next"},
                        Case{"Rename (Ctrl-M)", "Rename"}, Case{"Open (read only)", "Open (read only)"},
                        Case{"Size (large)", "Size (large)"}, Case{"Speed (Fast)", "Speed"},
                        Case{"Export (Ctrl+Shift+Alt+E)", "Export (Ctrl+Shift+Alt+E)"}, Case{"A (B) (Ctrl+B)", "A (B)"},
                        Case{"(Ctrl-F)", "(Ctrl-F)"}, Case{"Find (Ctrl-F)   ", "Find"}, Case{"Plain  ", "Plain"},
                        Case{"Empty ()", "Empty ()"}, Case{"", ""}, Case{"Wide (Ctrl-F)\u3000", "Wide"}}) {
    EXPECT_EQ(chrome::split_shortcut_hint(c.text), c.shown) << c.text;
  }
}

// The row's offset counts from the level's top: 50 + 25 - 3 = 72. Across, the submenu overlaps its
// level by 6, at 300 - 6 = 294, or at 100 + 6 = 106 when mirrored.
TEST(MenuLayout, SubmenuAnchors) {
  const Area level{100, 50, 300, 400};
  EXPECT_EQ(chrome::submenu_anchor(level, 25, false), (Point{294, 72})) << "6 over the far edge, 3 above the row";
  EXPECT_EQ(chrome::submenu_anchor(level, 25, true), (Point{106, 72})) << "right to left: over the near edge";
}

// Disabled rows take the highlight but can't be chosen; separators take neither. With separators
// at 1 and 5, Down from 0 lands on 2, and Down from 4 passes 5 and wraps to 0. A highlight beyond
// the rows, such as 17, can be left over from a longer menu and is treated as none.
TEST(MenuKeys, HighlightChooseAndDismiss) {
  const std::vector<MenuRow> rows{item("&Undo", false), MenuRow::separator(), item("Cu&t"), item("&Copy", false),
                                  item("&Paste"), MenuRow::separator()};
  struct Case {
    const char* what;
    std::optional<std::uint32_t> hot;
    std::vector<Key> keys;
    chrome::KeyResult result;
    std::optional<std::uint32_t> hot_after;
  };
  using chrome::KeyEnd;
  const Case cases[] = {
      {"down from none: the first row, disabled or not", std::nullopt, {Key::down}, {}, 0},
      {"down skips separators", 0, {Key::down}, {}, 2},
      {"down on the last wraps to the first", 4, {Key::down}, {}, 0},
      {"up from none: the last row", std::nullopt, {Key::up}, {}, 4},
      {"up past the count counts as none", 17, {Key::up}, {}, 4},
      {"home and end", 2, {Key::end, Key::home}, {}, 0},
      {"enter on an enabled row chooses it", 2, {Key::enter}, {KeyEnd::picked, 2, 0}, 2},
      {"space acts as enter", 4, {Key::space}, {KeyEnd::picked, 4, 0}, 4},
      {"enter on a disabled row does nothing", 3, {Key::enter}, {}, 3},
      {"enter without a highlight does nothing", std::nullopt, {Key::enter}, {}, std::nullopt},
      {"an access key chooses its row", std::nullopt, {Key::p}, {KeyEnd::picked, 4, 0}, 4},
      {"a disabled row's access key does nothing", 2, {Key::c}, {}, 2},
      {"escape dismisses", 2, {Key::escape}, {KeyEnd::dismissed, 0, 0}, 2},
      {"keys after the end are dropped", 2, {Key::escape, Key::down}, {KeyEnd::dismissed, 0, 0}, 2},
      {"keys are handled in order", std::nullopt, {Key::down, Key::down, Key::enter}, {KeyEnd::picked, 2, 0}, 2},
      {"left and right ask for the next menu", 2, {Key::right}, {KeyEnd::step, 0, 1}, 2},
      {"other keys do nothing", 2, {Key::tab, Key::f1, Key::page_down}, {}, 2},
  };
  // The handler moves the highlight in place, so each case works on a copy, and both the result
  // and the highlight left behind are checked. A key that ends the menu leaves the highlight where
  // it was.
  for (const Case& c : cases) {
    std::optional<std::uint32_t> hot = c.hot;
    EXPECT_EQ(chrome::handle_popup_keys(rows, c.keys, hot), c.result) << c.what;
    EXPECT_EQ(hot, c.hot_after) << c.what;
  }
  // With nothing to land on, the search for the next row has to give up after one round instead of
  // wrapping for ever.
  const std::vector<MenuRow> separators{MenuRow::separator(), MenuRow::separator()};
  std::optional<std::uint32_t> hot;
  EXPECT_EQ(chrome::handle_popup_keys(separators, std::vector<Key>{Key::down}, hot), chrome::KeyResult{});
  EXPECT_EQ(hot, std::nullopt) << "a level of separators gets no highlight";
  EXPECT_EQ(chrome::first_row(separators), std::nullopt);
  EXPECT_EQ(chrome::first_row(rows), 0u);
}

// The state holds the highlighted row, the open submenu's row and the highlight inside that
// submenu. The last one decides which level gets the keys: while it is empty they act on the first
// level, even with a submenu open.
TEST(MenuKeys, SubmenuLevels) {
  const std::vector<MenuRow> rows{
      item("&Add"), submenu("E&xport", {MenuRow::separator(), item("To &file"), item("To &text", false)}),
      submenu("&Empty"), submenu("&Off", {item("&One")}, false), MenuRow::separator(), item("E&xit")};
  using chrome::KeyEnd;
  using chrome::MenuKeyState;
  struct Case {
    const char* what;
    MenuKeyState before;
    std::vector<Key> keys;
    chrome::KeyResult result;
    MenuKeyState after;
  };
  // Export's children start with a separator, so it opens at child 1, and three Downs go 1, 2, 1,
  // 2. Both "E&xport" and "E&xit" answer to x; here the first is taken. A picked result carries
  // the first-level row and then, last, the child's row. The empty submenu has no row to
  // highlight, so the Down after it moves the first level from 2 to 3 while submenu 2 stays open.
  const Case cases[] = {
      {"right on a submenu opens it at its first row", {1, {}, {}}, {Key::right}, {}, {1, 1, 1}},
      {"enter opens it too", {1, {}, {}}, {Key::enter}, {}, {1, 1, 1}},
      {"its access key opens it", {0, {}, {}}, {Key::x}, {}, {1, 1, 1}},
      {"keys then act on the submenu, wrapping", {1, 1, 1}, {Key::down, Key::down, Key::down}, {}, {1, 1, 2}},
      {"enter in the submenu picks its row", {1, 1, 1}, {Key::enter}, {KeyEnd::picked, 1, 0, 1}, {1, 1, 1}},
      {"an access key in the submenu picks", {1, 1, 1}, {Key::f}, {KeyEnd::picked, 1, 0, 1}, {1, 1, 1}},
      {"a disabled submenu row does nothing", {1, 1, 2}, {Key::enter}, {}, {1, 1, 2}},
      {"escape closes only the submenu", {1, 1, 1}, {Key::escape}, {}, {1, {}, {}}},
      {"left closes only the submenu", {1, 1, 1}, {Key::left}, {}, {1, {}, {}}},
      {"right in the submenu steps to the next menu", {1, 1, 1}, {Key::right}, {KeyEnd::step, 0, 1}, {1, 1, 1}},
      {"right on a plain row steps", {0, {}, {}}, {Key::right}, {KeyEnd::step, 0, 1}, {0, {}, {}}},
      {"right on a disabled submenu steps", {3, {}, {}}, {Key::right}, {KeyEnd::step, 0, 1}, {3, {}, {}}},
      {"right without a highlight steps", {{}, {}, {}}, {Key::right}, {KeyEnd::step, 0, 1}, {{}, {}, {}}},
      {"left at the first level steps back", {0, {}, {}}, {Key::left}, {KeyEnd::step, 0, -1}, {0, {}, {}}},
      {"an empty submenu opens without a highlight, keys stay on the first level", {2, {}, {}}, {Key::right, Key::down},
       {}, {3, 2, {}}},
      {"opened by the pointer (no sub highlight) keys act on the first level", {1, 1, {}}, {Key::down}, {}, {2, 1, {}}},
  };
  for (const Case& c : cases) {
    MenuKeyState s = c.before;
    EXPECT_EQ(chrome::handle_menu_keys(rows, c.keys, s), c.result) << c.what;
    EXPECT_EQ(s, c.after) << c.what;
  }
  // A right-to-left menu opens its submenus on its left: Left goes in, Right comes back out, and a
  // step names the arrow pressed on screen.
  const Case mirrored[] = {
      {"left on a submenu opens it", {1, {}, {}}, {Key::left}, {}, {1, 1, 1}},
      {"right closes only the submenu", {1, 1, 1}, {Key::right}, {}, {1, {}, {}}},
      {"left in the submenu steps to the menu on the left", {1, 1, 1}, {Key::left}, {KeyEnd::step, 0, -1}, {1, 1, 1}},
      {"left on a plain row steps left", {0, {}, {}}, {Key::left}, {KeyEnd::step, 0, -1}, {0, {}, {}}},
      {"right at the first level steps right", {1, {}, {}}, {Key::right}, {KeyEnd::step, 0, 1}, {1, {}, {}}},
      {"up and down are not mirrored", {1, 1, 1}, {Key::down}, {}, {1, 1, 2}},
  };
  // The last argument mirrors the menu. Only Left and Right swap their part in opening and
  // closing; a step keeps the sign of the arrow, -1 for Left and 1 for Right, in both directions
  // of writing.
  for (const Case& c : mirrored) {
    MenuKeyState s = c.before;
    EXPECT_EQ(chrome::handle_menu_keys(rows, c.keys, s, true), c.result) << "mirrored: " << c.what;
    EXPECT_EQ(s, c.after) << "mirrored: " << c.what;
  }
}

}  // namespace
