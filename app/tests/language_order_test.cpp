/*
 * Checks the order in which the language chooser lists its rows, first on a small table made to
 * hit the edge cases, then on the program's own table. The sorted rows are pointers into the
 * table, so the first test compares their codes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "texts/language_order.h"

namespace {

std::vector<std::string> codes(const std::vector<const i18n::UiLanguage*>& rows) {
  std::vector<std::string> out;
  for (const auto* row : rows) out.emplace_back(row->code);
  return out;
}

TEST(LanguageOrder, ByEnglishNameInCodePointOrderKeepingTies) {
  const i18n::UiLanguage table[] = {
      {"en", "English", "English", "gb"},      {"sv", "Swedish", "Svenska", "se"},
      {"x1", "Ärabic", "", ""},                {"de", "German", "Deutsch", "de"},
      {"x2", "german", "", ""},                {"x3", "German", "", ""},
      {"pt-br", "Portuguese (Brazil)", "", ""}, {"pt", "Portuguese", "", ""},
  };
  // Capitals before small letters, a shorter prefix first, non-ASCII after ASCII, ties as listed.
  EXPECT_EQ(codes(i18n::chooser_order(table)),
            (std::vector<std::string>{"en", "de", "x3", "pt", "pt-br", "sv", "x2", "x1"}));
}

TEST(LanguageOrder, TheProgramsTableComesOutWhole) {
  // Equal sizes show that no row was dropped or added; the sort check accepts neighbours with
  // equal names.
  const auto rows = i18n::chooser_order(i18n::ui_languages());
  ASSERT_EQ(rows.size(), i18n::ui_languages().size());
  EXPECT_TRUE(std::ranges::is_sorted(rows, {}, [](const i18n::UiLanguage* l) { return l->english_name; }));
}

}  // namespace
