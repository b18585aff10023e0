// The pure rules of the edit boxes: the text area inside a box, ids' whole-number corners, which
// caption names a box, paste cleaning, a password box's key rewriting, the half-strength focus
// ring, caret positions and word stops, and the keys applied to a text through the editor state.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "ui/controls/edit_geometry.h"
#include "ui/controls/edit_input_filter.h"
#include "ui/controls/edit_keys.h"
#include "ui/controls/editor_state.h"
#include "ui/controls/frame_focus.h"
#include "ui/controls/text_bounds.h"

namespace {

using widgets::Key;
using widgets::KeyPress;
using widgets::Mods;
using widgets::RectF;

// The area is 13 points high and stands one point above the middle. In the 21 pt box that is (21 -
// 13) / 2 - 1 = 3 below the top, so 23 to 36. At 200 % every measure doubles: 26 high, (42 - 26) /
// 2 - 2 = 6 from the top.
TEST(EditGeometry, TextAreaIsThirteenPointsOnTheBoxLine) {
  struct Case {
    const char* name;
    RectF box;
    float zoom;
    RectF want;
  };
  const Case cases[] = {
      {"21 pt box", {10, 20, 110, 41}, 1, {15, 23, 105, 36}},
      {"23 pt box", {0, 0, 50, 23}, 1, {5, 4, 45, 17}},
      {"at 200 %", {0, 0, 200, 42}, 2, {10, 6, 190, 32}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The 5 is the side margin in points before zoom: at 200 % the text runs from 10 to 190 in a
    // box 200 wide.
    EXPECT_EQ(winui::edit_text_area(c.box, 5, c.zoom), c.want);
  }
}

// C++ leaves the conversion of a NaN or an out-of-range float to an integer undefined, so the
// function has to settle these inputs before it converts. Truncation goes towards zero on both
// sides.
TEST(EditGeometry, WholeCoordinatesTruncateAndSaturate) {
  EXPECT_EQ(winui::whole_coordinate(12.9f), 12);
  EXPECT_EQ(winui::whole_coordinate(-12.9f), -12);
  EXPECT_EQ(winui::whole_coordinate(1e20f), 2147483647);
  EXPECT_EQ(winui::whole_coordinate(-1e20f), -2147483648LL);
  EXPECT_EQ(winui::whole_coordinate(std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST(EditGeometry, CaptionsBesideOrJustAboveNameTheBox) {
  const RectF box{100, 50, 300, 71};
  struct Case {
    const char* name;
    RectF caption;
    bool names;
  };
  // Beside: the caption may reach less than 5 pt past the box's left edge at 100, and it must
  // share some height with the box; a top at 71 only touches the bottom edge. Above: the gap is
  // the box's top less the caption's bottom, 50 - 26 = 24 or 50 - 20 = 30. A caption that starts
  // at 300, the box's right edge, is not over it.
  const Case cases[] = {
      {"beside, ending 4 pt into the box", {20, 52, 104, 66}, true},
      {"beside, ending 5 pt into the box", {20, 52, 105, 66}, false},
      {"beside but below the box", {20, 71, 99, 85}, false},
      {"above, bottom 24 pt over the top", {100, 12, 200, 26}, true},
      {"above, bottom 30 pt over the top", {100, 6, 200, 20}, false},
      {"above, starting right of the box", {300, 30, 350, 44}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(winui::caption_names_box(c.caption, box, 1), c.names);
  }
  // The access-key mark goes, and so do all the colons at the end, not just one.
  EXPECT_EQ(winui::caption_name("&Name::"), "Name");
  EXPECT_EQ(winui::caption_name("User &name:"), "User name");
}

TEST(PasteCleaning, OneLineBoxes) {
  struct Case {
    const char* name;
    std::string in, want;
  };
  // A break or tab between letters becomes one space, and breaks at the end vanish. The
  // control-character literal is split because b, c and d are hex digits and would be read into
  // the escape before them. Its 8 bytes plus the closing nul make the length 9, and that nul is
  // removed too. C2 85 is one control character, U+0085, in UTF-8.
  const Case cases[] = {
      {"CR LF and tab between letters, CR LF at the end", "a\r\nb\tc\r\n", "a b c"},
      {"lone line feeds and returns", "a\nb\rc", "a b c"},
      {"line ends only", "\r\n\n\r", ""},
      {"control characters removed",
       std::string("a\x01"
                   "b\x7f"
                   "c\xc2\x85"
                   "d",
                   9),
       "abcd"},
      {"text of other scripts kept", "שלום\r\n東京", "שלום 東京"},
      {"a nul inside", std::string("a\0b", 3), "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(winui::clean_single_line_paste(c.in), c.want);
  }
  // A box of several lines keeps its breaks, the last one included, and only turns CR LF into LF.
  EXPECT_EQ(winui::clean_multiline_paste("a\r\nb\nc\r\n"), "a\nb\nc\n");
}

TEST(PasswordKeys, WordKeysBecomeLineKeys) {
  // Ctrl sets the second and fourth fields together, shift the third.
  const Mods ctrl{false, true, false, true}, ctrl_shift{false, true, true, true}, shift{false, false, true, false};
  struct Case {
    const char* name;
    KeyPress in;
    std::vector<KeyPress> want;
  };
  // With these rewrites the caret never stops at a word inside the password, which would show
  // where its words begin. Deleting takes two presses in a fixed order: first select to the end of
  // the line, then delete the selection.
  const Case cases[] = {
      {"Ctrl+Left", {Key::left, ctrl}, {{Key::home, Mods{}}}},
      {"Ctrl+Shift+Left", {Key::left, ctrl_shift}, {{Key::home, shift}}},
      {"Ctrl+Right", {Key::right, ctrl}, {{Key::end, Mods{}}}},
      {"Ctrl+Backspace", {Key::backspace, ctrl}, {{Key::home, shift}, {Key::backspace, Mods{}}}},
      {"Ctrl+Delete", {Key::del, ctrl}, {{Key::end, shift}, {Key::del, Mods{}}}},
      {"plain Left passes", {Key::left, Mods{}}, {{Key::left, Mods{}}}},
      {"Ctrl+A passes", {Key::a, ctrl}, {{Key::a, ctrl}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = winui::rewrite_password_keys({c.in});
    // One press may become two, so the lengths have to agree before the loop indexes both lists.
    ASSERT_EQ(got.size(), c.want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].key, c.want[i].key);
      EXPECT_EQ(got[i].mods, c.want[i].mods);
    }
  }
}

TEST(FrameFocus, RingIsTheAccentAtHalfStrength) {
  // Alpha is halved along with the colours, and halves round up: 215 gives 107.5 and so 108, 255
  // gives 128.
  EXPECT_EQ(winui::half_strength(palette::Colour::rgba(0, 120, 215, 255)), palette::Colour::rgba(0, 60, 108, 128));
  EXPECT_EQ(winui::half_strength(palette::Colour::rgba(1, 3, 254, 0)), palette::Colour::rgba(1, 2, 127, 0));
}

TEST(TextBounds, CaretsStandBetweenCharactersAndWordsStopAtStarts) {
  // "e" with a combining acute is one character; the flag is one character of two code points.
  const std::string text = "ae\u0301 \U0001F1EF\U0001F1F5";
  // Positions are byte offsets. "a" takes 1 byte, "e" with its accent 1 + 2, the space 1 and the
  // flag 4 + 4, hence 0, 1, 4, 5, 13. An offset of 2 would split the accented letter.
  EXPECT_EQ(winui::grapheme_bounds(text), (std::vector<std::size_t>{0, 1, 4, 5, 13}));
  EXPECT_EQ(winui::next_grapheme(text, 1), 4u);
  EXPECT_EQ(winui::previous_grapheme(text, 4), 1u);
  EXPECT_EQ(winui::grapheme_bounds(""), (std::vector<std::size_t>{0}));

  const std::string words = "alpha, beta  gamma";
  // "beta" starts at 7, after the comma and a space, and "gamma" at 13, after two spaces:
  // punctuation and spaces are skipped together. With no word left the answer is the end of the
  // text.
  EXPECT_EQ(winui::next_word_start(words, 0), 7u);
  EXPECT_EQ(winui::next_word_start(words, 7), 13u);
  EXPECT_EQ(winui::next_word_start(words, 13), words.size());
  EXPECT_EQ(winui::previous_word_start(words, words.size()), 13u);
  EXPECT_EQ(winui::previous_word_start(words, 13), 7u);
  // From inside a word the stop is that word's own start.
  EXPECT_EQ(winui::previous_word_start(words, 3), 0u);
  EXPECT_EQ(winui::word_around(words, 9), (std::pair<std::size_t, std::size_t>{7, 11}));
  const std::string hebrew = "שלום עולם";
  // Four Hebrew letters of two bytes each and a space: 8 + 1 = 9.
  EXPECT_EQ(winui::next_word_start(hebrew, 0), 9u);
}

// Keys applied through the editor state: one row per press sequence.
TEST(EditKeys, PressesEditTheText) {
  const Mods none{}, ctrl{false, true, false, true}, shift{false, false, true, false},
      ctrl_shift{false, true, true, true};
  struct Case {
    const char* name;
    std::string text;
    std::size_t caret;
    std::vector<KeyPress> presses;
    std::vector<std::string> typed;
    std::string want;
    std::string copied;
  };
  const Case cases[] = {
      {"typing at the caret", "ac", 1, {}, {"b"}, "abc", ""},
      {"Backspace deletes a whole character", "ae\u0301", 4, {{Key::backspace, none}}, {}, "a", ""},
      {"Ctrl+Backspace deletes a word", "one two", 7, {{Key::backspace, ctrl}}, {}, "one ", ""},
      {"Ctrl+Delete deletes to the next word", "one two", 0, {{Key::del, ctrl}}, {}, "two", ""},
      {"Shift+Home selects and typing replaces", "hello", 5, {{Key::home, shift}}, {"x"}, "x", ""},
      {"Ctrl+A and typing", "שלום", 0, {{Key::a, ctrl}}, {"東京"}, "東京", ""},
      {"Ctrl+Shift+Left selects a word, Ctrl+C copies it",
       "one two",
       7,
       {{Key::left, ctrl_shift}, {Key::c, ctrl}},
       {},
       "one two",
       "two"},
      {"Ctrl+X cuts", "one two", 7, {{Key::left, ctrl_shift}, {Key::x, ctrl}}, {}, "one ", "two"},
      {"Ctrl+Z undoes the typing, Ctrl+Y redoes it", "a", 1, {{Key::z, ctrl}, {Key::y, ctrl}}, {}, "a", ""},
      {"control characters are not typed", "", 0, {}, {"a\tb"}, "ab", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new state for each row, so no selection or undo step carries over.
    winui::EditorState state;
    std::string text = c.text;
    state.place_caret(text, c.caret, false);
    widgets::FrameInput in;
    in.presses = c.presses;
    std::string copied;
    winui::EditKeyOptions options;
    // The view is copied into a string of its own, which can be compared after the call has
    // returned.
    options.copy_out = [&](std::string_view t) { copied = t; };
    winui::apply_edit_keys(in, state, text, options);
    widgets::FrameInput typing;
    typing.text = c.typed;
    // The typed text comes in a second frame, after the presses. A selection made in the first
    // must last in the state until then: Shift+Home selects "hello", and the "x" of the next frame
    // replaces it.
    winui::apply_edit_keys(typing, state, text, options);
    EXPECT_EQ(text, c.want);
    EXPECT_EQ(copied, c.copied);
  }
}

TEST(EditKeys, UndoTakesBackARunOfTypingAndPasswordsGiveNothingToCopy) {
  winui::EditorState state;
  std::string text;
  // The last argument marks typing, which joins the pieces into one undo step.
  for (const char* piece : {"a", "b", "c"}) state.insert(text, piece, true);
  state.place_caret(text, 0, false);
  // Inserted after a caret move and without the typing flag, so it is a step of its own: the first
  // undo removes only "X", the second all of "abc".
  state.insert(text, "X");
  EXPECT_EQ(text, "Xabc");
  EXPECT_TRUE(state.undo(text));
  EXPECT_EQ(text, "abc");
  EXPECT_TRUE(state.undo(text));
  EXPECT_EQ(text, "");
  EXPECT_FALSE(state.can_undo());
  EXPECT_TRUE(state.redo(text));
  EXPECT_EQ(text, "abc");

  state.set_password(true);
  state.select_all(text);
  // Both refuse although everything is selected, and the refused cut leaves the text as it was.
  EXPECT_FALSE(state.copy(text));
  EXPECT_FALSE(state.cut(text));
  EXPECT_EQ(text, "abc");
}

}  // namespace
