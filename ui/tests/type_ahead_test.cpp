// Type-to-find: letters typed within a second make one search, a letter typed again walks on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/controls/type_ahead.h"

namespace {

// What arrives in one frame, which may be several letters, and its time in seconds.
struct Typed {
  std::string text;
  double at;
};

// Types each text at its time into one record and selects what each search finds.
std::vector<std::optional<std::size_t>> type_into(const std::vector<std::string>& rows, std::optional<std::size_t> selected,
                                                  const std::vector<Typed>& typed) {
  std::optional<winui::TypeAheadRecord> record;
  std::vector<std::optional<std::size_t>> out;
  for (const Typed& t : typed) {
    // A refused text, such as a space with no search running, skips the search. The unchanged
    // selection is still noted, so the result has one entry for each typed text.
    if (!winui::type_ahead_takes(record, t.text, t.at)) {
      out.push_back(selected);
      continue;
    }
    const winui::TypeAheadSearch search = winui::extend_type_ahead(record, t.text, t.at);
    const auto found = winui::find_by_prefix(rows.size(), [&](std::size_t i) { return rows[i]; }, selected, search);
    // The row found becomes the start of the next search, which is why b typed three times steps
    // through rows 1, 2 and 3. No match keeps the old row.
    if (found) selected = found;
    out.push_back(selected);
  }
  return out;
}

TEST(TypeAhead, SearchesByPrefixWithinOneSecond) {
  const std::vector<std::string> fruit{"Apple", "Avocado", "Banana"};
  const std::vector<std::string> formats{"Audio only MP3 VBR", "Audio only FLAC", "Audio only OPUS"};
  const std::vector<std::string> rows{"alpha", "beta", "Bob", "bolt", "boat", "gamma"};
  using V = std::vector<std::optional<std::size_t>>;
  struct Case {
    const char* what;
    std::vector<std::string> rows;
    std::optional<std::size_t> selected;
    std::vector<Typed> typed;
    V selections;
  };
  // One letter looks past the selected row, a longer text starts at it. From bolt (3), b finds
  // boat (4), and bo then stays on 4. In the case of exactly one second, b finds beta (1) and bo
  // moves on to Bob (2); a fresh search for o would find nothing and stay on 1.
  const Case cases[] = {
      {"one letter: the next item that begins with it", fruit, 0, {{"a", 10}}, {1}},
      {"the same letter again wraps round", fruit, 0, {{"a", 10}, {"a", 10.5}}, {1, 0}},
      {"two letters quickly: the whole text from the current item", fruit, 0, {{"a", 10}, {"v", 10.4}}, {1, 1}},
      {"after more than a second the search starts afresh", fruit, 0, {{"a", 10}, {"v", 11.2}}, {1, 1}},
      {"exactly one second still continues", rows, 0, {{"b", 10}, {"o", 11.0}}, {1, 2}},
      {"b, o: the first row from the current one that begins with bo", rows, 3, {{"b", 10}, {"o", 10.2}}, {4, 4}},
      {"b three times: the third row from the selection", rows, 0, {{"b", 1}, {"b", 1.1}, {"b", 1.2}}, {1, 2, 3}},
      {"wraps round the end", rows, 4, {{"a", 1}}, {0}},
      {"no match leaves the selection", rows, 2, {{"z", 1}}, {2}},
      {"compared in lower case", rows, 0, {{"B", 1}}, {1}},
      {"nothing selected: from the first row", rows, std::nullopt, {{"a", 1}}, {0}},
      {"a space within the search is part of it", formats, std::nullopt,
       {{"audio", 1}, {" ", 1.1}, {"o", 1.2}, {"nly", 1.3}, {" ", 1.4}, {"f", 1.5}},
       {0, 0, 0, 0, 0, 1}},
      {"a space typed with the letters in one frame", formats, 0, {{"audio only o", 1}}, {2}},
      {"a space alone starts no search", formats, 1, {{" ", 1}, {"a", 1.1}}, {1, 2}},
      {"a space after the pause starts none either", formats, 1, {{"a", 1}, {" ", 2.5}}, {2, 2}},
      {"letters beyond ASCII", {"Ärger", "Öl", "ökonom"}, 0, {{"Ö", 1}}, {1}},
  };
  for (const Case& c : cases) EXPECT_EQ(type_into(c.rows, c.selected, c.typed), c.selections) << c.what;
}

TEST(TypeAhead, DropsControlCharacters) {
  // The literal is split after \x7f because a hex escape takes every hex digit that follows, and c
  // is one. U+0085 takes two bytes in UTF-8, so it has to be recognised as a character and not as
  // a byte.
  EXPECT_EQ(winui::without_control_characters("a\tb\x7f" "c\u0085d"), "abcd");
  // These letters contain UTF-8 bytes in the range 0x80 to 0x9f, so a filter that dropped such
  // bytes one by one would damage them.
  EXPECT_EQ(winui::without_control_characters("שלום 東京"), "שלום 東京");
  EXPECT_EQ(winui::lower_case("ÄBC"), "äbc");
}

}  // namespace
