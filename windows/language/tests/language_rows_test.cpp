// The chooser's rows from the search and the mode, the names each row shows, the flags they use
// and the App's handling of the window's ending (the stored language, the first-start question).
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/app.h"
#include "app/slots/window_slots.h"
#include "app/language/language_window.h"
#include "i18n/placeholders.h"
#include "testing/window_test.h"
#include "texts/ui_language.h"
#include "windows/language/language_rows.h"
#include "windows/language/tests/sample_catalogue.h"

namespace {

using langpick::Row;

// The row counts and orders expected below rest on these 18 samples plus English; adding one
// changes them.
const fixture::SampleLanguages kRowsSamples(langtest::sample_languages());

// The system's language is German for the whole process (the catalogue reads it once).
const bool kGermanSystem = [] {
  // Set while the globals are initialised, ahead of the test bodies. The 1 replaces a LANGUAGE
  // already in the environment, so the German rows expected below do not depend on the machine.
  setenv("LANGUAGE", "de", 1);
  return true;
}();

class LanguageRows : public ::testing::Test {
 protected:
  // The UI language is shared by the whole process and a test can leave it on Japanese, so each
  // one starts again from English.
  void SetUp() override { fixture::use_language("en"); }
};

// Builds the rows from a bare window state, without an App; `ask` false is the menu's mode, where
// an empty search puts the system row (nullopt) first.
std::vector<Row> rows_for(std::string search, bool ask) {
  app::LanguageWindow state;
  state.search = std::move(search);
  state.ask_mode = ask;
  return langpick::language_rows(state);
}

TEST_F(LanguageRows, AnEmptySearchListsEveryLanguageByEnglishName) {
  const std::vector<Row> menu = rows_for("", false);
  ASSERT_EQ(menu.size(), 20U);  // the system row, English and 18 languages
  EXPECT_EQ(menu.front(), std::nullopt);
  const std::vector<Row> ask = rows_for("", true);
  EXPECT_EQ(std::vector<Row>(menu.begin() + 1, menu.end()), ask) << "ask mode: no system row";
  // Codes come back in lower case (es-MX as es-mx), but the order follows the English names:
  // zh-hans stands between Basque and Filipino, as Chinese.
  const std::vector<std::string> want{"ar", "bn", "eu", "zh-hans", "fil", "fr", "de", "el", "he", "hi", "ja",
                                      "ko", "pt-br", "ru", "es-mx", "es", "th", "uk"};
  std::vector<std::string> got;
  // `want` holds the samples alone, so English is skipped; `*r` relies on ask mode giving no
  // nullopt row.
  for (const Row& r : ask)
    if (r != "en") got.push_back(*r);
  EXPECT_EQ(got, want) << "Bangla before Basque, Spanish (Mexico) before Spanish (Spain)";
}

TEST_F(LanguageRows, TheSearchMatchesNativeEnglishNamesAndCodes) {
  // Spaces around the search and its case do not count: "  DEUT " finds Deutsch. The system row is
  // not found by its label, so "system" gives no rows even in the menu's mode. Several matches
  // keep the list's order.
  const struct {
    const char* search;
    std::vector<Row> want;
  } kCases[] = {
      {"  DEUT ", {"de"}},
      {"german", {"de"}},
      {"pt-br", {"pt-br"}},
      {"windows", {}},
      {"system", {}},
      {"日本", {"ja"}},
      {"ΕΛΛ", {"el"}},  // full Unicode lower case
      {"spanish", {"es-mx", "es"}},
  };
  for (const auto& c : kCases) EXPECT_EQ(rows_for(c.search, false), c.want) << c.search;
}

TEST_F(LanguageRows, NamesIsolateTheNativeAndEnglishNames) {
  const langpick::RowNames german = langpick::language_names(Row("de"));
  EXPECT_EQ(german.primary, intl::isolate_first_strong("Deutsch"));
  EXPECT_EQ(german.secondary, intl::isolate_ltr("German"));
  EXPECT_EQ(langpick::row_label(german), german.primary + ", " + german.secondary);
  // An empty secondary means the row shows a single name.
  EXPECT_TRUE(langpick::language_names(Row("en")).secondary.empty());
  EXPECT_TRUE(langpick::language_names(Row("fil")).secondary.empty());
  // A code the table does not know is shown as it is, without isolates, and has no flag.
  EXPECT_EQ(langpick::language_names(Row("xx")).primary, "xx");
  const langpick::RowNames system = langpick::language_names(std::nullopt);
  EXPECT_TRUE(system.primary.starts_with("System language (")) << system.primary;
  EXPECT_TRUE(system.primary.contains("Deutsch")) << system.primary;
  // The system row borrows the flag of the language it stands for, here German.
  EXPECT_EQ(langpick::row_flag(std::nullopt), "de");
  EXPECT_EQ(langpick::row_flag(Row("pt-br")), "br");
  EXPECT_EQ(langpick::row_flag(Row("xx")), "");
}

// Each language's second name is written in the UI language, as CLDR names it, not in English.
TEST_F(LanguageRows, TheSecondNameIsInTheUiLanguage) {
  const struct {
    const char* ui;
    const char* row;
    const char* secondary;
  } kCases[] = {
      {"ja", "de", "ドイツ語"},
      {"ja", "pt-br", "ポルトガル語 (ブラジル)"},
      {"ar", "ja", "اليابانية"},
      {"ar", "ar", ""},  // a language's own name is shown once
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.ui) + " " + c.row);
    fixture::use_language(c.ui);
    const langpick::RowNames names = langpick::language_names(Row(c.row));
    // The empty case is compared with a plain empty string, because isolating it would still add
    // the marks.
    EXPECT_EQ(names.secondary, *c.secondary ? intl::isolate_first_strong(c.secondary) : "");
  }
  // The last case above left the UI in Arabic.
  fixture::use_language("ja");
  EXPECT_EQ(rows_for("ドイツ", false), std::vector<Row>{"de"}) << "the search finds a language by that name too";
}

TEST_F(LanguageRows, TheAppStoresTheAnswer) {
  const struct {
    bool asked;
    // Two levels of optional: the outer one empty is Cancel, the inner one empty is the system
    // row. Hence Row(std::nullopt) for the system row, where a bare std::nullopt would cancel.
    std::optional<std::optional<std::string>> chosen;
    std::optional<std::string> stored;
    const char* current;
  } kCases[] = {
      {false, Row("de"), std::nullopt, "de"},  // accepting the system's language keeps following it
      {false, Row("fr"), "fr", "fr"},
      {true, Row("de"), "de", "de"},
      {true, Row(std::nullopt), std::nullopt, "de"},
      {false, std::nullopt, "ja", "en"},  // Cancel leaves the language as it is
  };
  for (const auto& c : kCases) {
    app::App app;
    app.settings.language_asked = c.asked;
    // Only the Cancel case starts with a stored language, to show that it survives.
    app.settings.language = c.chosen ? std::nullopt : std::optional<std::string>("ja");
    app.slots->language_chooser = true;
    app.slots->language_window = app::new_language_window(app);
    EXPECT_EQ(app.slots->language_window->ask_mode, !c.asked);
    // Set after the window state is made and just before the answer, so that `current` shows what
    // the answer did: Cancel stays on "en" although "ja" is stored.
    fixture::use_language("en");
    app::answer_language_window(app, c.chosen);
    EXPECT_FALSE(app.slots->language_window);
    EXPECT_FALSE(app.slots->language_chooser);
    // Cancel at the first start counts as an answer too, so the question is marked as asked and
    // the settings need saving.
    EXPECT_TRUE(app.settings.language_asked);
    EXPECT_TRUE(app.dirty);
    EXPECT_EQ(app.settings.language, c.stored);
    EXPECT_EQ(i18n::catalogue().language_code(i18n::current_language()), std::string_view(c.current));
  }
}

// Ask mode has no system row, so the system's own code is preselected; later nullopt selects the
// system row. A stored "PT-BR" is matched in lower case, and an unknown "xx" falls back to the
// system row.
TEST_F(LanguageRows, TheWindowOpensOnTheSystemOrStoredLanguage) {
  app::App app;
  EXPECT_EQ(app::new_language_window(app).selected, "de") << "first start: the system's language";
  app.settings.language_asked = true;
  EXPECT_EQ(app::new_language_window(app).selected, std::nullopt);
  app.settings.language = "PT-BR";
  EXPECT_EQ(app::new_language_window(app).selected, "pt-br");
  app.settings.language = "xx";
  EXPECT_EQ(app::new_language_window(app).selected, std::nullopt);
}

}  // namespace
