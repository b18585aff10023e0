// The Edit menu's rows by the editor's state, the paste it makes, and the history list's rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/controls/edit_menu.h"
#include "ui/controls/history_combo.h"

namespace {

using winui::EditMenuInputs;

// Leaves the separators out, so the eight rows of the menu give six flags in the order of the Case
// table below.
std::vector<bool> enabled(const EditMenuInputs& in) {
  std::vector<bool> out;
  for (const chrome::MenuRow& row : winui::edit_menu_rows(in)) {
    if (row.kind != chrome::RowKind::separator) out.push_back(row.enabled);
  }
  return out;
}

TEST(EditMenu, RowsFollowTheEditorAndTheClipboard) {
  const auto rows = winui::edit_menu_rows({});
  std::vector<std::string> labels;
  // Separators stay in as "-", so the comparison fixes where the groups divide as well as the
  // order of the labels.
  for (const auto& r : rows) labels.push_back(r.kind == chrome::RowKind::separator ? "-" : r.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"&Undo", "-", "Cu&t", "&Copy", "&Paste", "&Delete", "-", "Select &all"}));
  struct Case {
    const char* what;
    EditMenuInputs in;
    std::vector<bool> enabled;  // Undo, Cut, Copy, Paste, Delete, Select all
  };
  // The five inputs stand for: something to undo, a selection, a password field, text on the
  // clipboard, an empty field. The password row differs from the selection row in the third flag
  // alone, and that turns off just Cut and Copy.
  const Case cases[] = {
      {"empty field, empty clipboard", {false, false, false, false, true}, {false, false, false, false, false, false}},
      {"text, nothing selected", {false, false, false, false, false}, {false, false, false, false, false, true}},
      {"a selection", {true, true, false, true, false}, {true, true, true, true, true, true}},
      {"a password field: no Cut or Copy, Delete and Paste stay", {true, true, true, true, false},
       {true, false, false, true, true, true}},
      {"nothing on the clipboard: no Paste", {false, true, false, false, false}, {false, true, true, false, true, true}},
  };
  for (const Case& c : cases) EXPECT_EQ(enabled(c.in), c.enabled) << c.what;
}

TEST(EditMenu, PasteIsCleanedForTheField) {
  // The second argument is true for a field of several lines: CR LF becomes LF and the break at
  // the end is kept.
  EXPECT_EQ(winui::cleaned_paste("one\r\ntwo\r\n", true), "one\ntwo\n");
  EXPECT_EQ(winui::cleaned_paste("a\rb", true), "a\rb") << "a lone CR stays";
  // CR LF is two bytes but gives one space.
  EXPECT_EQ(winui::cleaned_paste("first line\r\nsecond", false), "first line second")
      << "a one-line field gets one line with a space where the break was";
}

TEST(HistoryRows, FirstTwentyCutAt72Characters) {
  std::vector<std::string> many;
  // The entries are numbered 0 to 24, so with twenty rows kept from the front the last one ends in
  // 19.
  for (int i = 0; i < 25; ++i) many.push_back("https://example.org/" + std::to_string(i));
  const auto rows = winui::history_rows(many);
  ASSERT_EQ(rows.size(), 20u);
  EXPECT_EQ(rows.back(), "https://example.org/19");

  std::string hundred;
  // The running alphabet makes a cut that is off by one character show up in the comparison.
  for (int i = 0; i < 100; ++i) hundred.push_back(static_cast<char>('a' + i % 26));
  const std::string seventy_two = hundred.substr(0, 72);
  std::string wide;  // 80 characters of two bytes each
  // 36 "ä", then 9 "ü" at 36 to 44, then 35 "ö": the cut has to drop exactly the "ü". Counted in
  // bytes the text would be 160 long and be cut elsewhere.
  for (int i = 0; i < 80; ++i) wide += (i < 36 ? "ä" : i >= 45 ? "ö" : "ü");
  struct Case {
    const char* what;
    std::string entry;
    std::string row;
  };
  // A cut row is 36 + 1 + 35 = 72 characters long, the same as the longest entry left whole. The
  // tail of 100 characters starts at 100 - 35 = 65. A doubled '&' is how a menu label shows a
  // single one, where a lone '&' would mark an access key.
  const Case cases[] = {
      {"100 characters: the first 36, an ellipsis, the last 35", hundred,
       hundred.substr(0, 36) + "\u2026" + hundred.substr(65)},
      {"72 characters: whole", seventy_two, seventy_two},
      {"counted in characters, not bytes", wide, [] {
         std::string s;
         for (int i = 0; i < 36; ++i) s += "ä";
         s += "\u2026";
         for (int i = 0; i < 35; ++i) s += "ö";
         return s;
       }()},
      {"'&' shows as it stands", "Tom & Jerry", "Tom && Jerry"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> one{c.entry};
    EXPECT_EQ(winui::history_rows(one), std::vector<std::string>{c.row}) << c.what;
  }
}

}  // namespace
