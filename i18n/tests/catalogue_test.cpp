/*
 * Builds catalogues from embedded texts and follows a lookup from language index to finished
 * string: context first, then the plain text, then the base language, then the English source. The
 * shared fixture holds one table with real, empty and clashing entries, and the tests query it by
 * index. Others build their own small tables to watch logging, first use from several threads and
 * the choice of language from the environment. Indexes 0 and 1 belong to English and the pseudo
 * language, so the first embedded language is 2.
 */
#include "i18n/catalogue.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <tuple>

#include "core/log.h"
#include "i18n/locale_names.h"

namespace {

// UTF-8 for the left-to-right isolate, its closing mark and a pair of mathematical white brackets.
// They are macros so that they join with neighbouring string literals.
#define LRI "\xE2\x81\xA6"
#define PDI "\xE2\x81\xA9"
#define OPEN "\xE2\x9F\xA6"
#define CLOSE "\xE2\x9F\xA7"

using intl::Catalogue;
using intl::LocaleMatch;

const std::string kGerman =
    "# test catalogue\n"
    "@id\tlanguage.name\tDeutsch\n"
    "\tOpen\t\xC3\x96" "ffnen\n"
    "menu\tOpen\tMen\xC3\xBC \xC3\xB6" "ffnen\n"
    "key\tEnter\tEingabe\n"
    "unit\t{n} KB\t{n} KByte\n"
    "@plural\t{n} file|{n} files\t{n} Datei|{n} Dateien\n"
    "\tbroken {x}\tkaputt\n";
// Three forms, in the order one, few and many. There is no language.name row, so the language is
// shown by its code.
const std::string kRussian =
    "@plural\t{n} file|{n} files\t{n} \xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB|{n} \xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB\xD0\xB0|{n} "
    "\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB\xD0\xBE\xD0\xB2\n";
const std::string kFrench = "@plural\t{n} file|{n} files\t{n} fichier|{n} fichiers\n";
// Portuguese has both texts and Brazilian just Save, so Open in pt-br has to come from pt.
const std::string kPortuguese = "\tOpen\tAbrir\n\tSave\tGuardar\n";
const std::string kBrazilian = "\tSave\tSalvar\n";
const std::string kNoRules = "@plural\t{n} file|{n} files\tone {n}\n";

struct Fixture : ::testing::Test {
  Fixture() {
    // Each entry is a tag, the common text and the app text. Tags are compared without regard to
    // case: EN and Pseudo clash with the two built-in languages and DE with the earlier de, so all
    // three are skipped and take no index. SR-LATN in the second list still matches the sr-latn
    // entry.
    auto built = Catalogue::build(
        {
            {"de", "", kGerman},
            {"ru", "", kRussian},
            {"fr", "", kFrench},
            {"pt", "", kPortuguese},
            {"pt-BR", "", kBrazilian},
            {"EN", "", ""},
            {"Pseudo", "", ""},
            {"DE", "", ""},
            {"qq", "", kNoRules},
            {"qq-br", "", ""},
            {"zh-hans", "", ""},
            {"zh-hant", "", ""},
            {"ar", "", ""},
            {"ja", "", ""},
            {"sr-latn", "", ""},
        },
        {"de", "ru", "fr", "pt", "pt-br", "qq", "qq-br", "zh-hans", "zh-hant", "ar", "ja", "SR-LATN"});
    catalogue = std::move(built.catalogue);
    warnings = std::move(built.warnings);
    // Fixes the separators, so that expected numbers such as 1,234,567 do not depend on the
    // machine's regional settings.
    catalogue->set_number_format(intl::number_format_for_tag("en"));
  }
  // An unknown tag gives index 0, so a misspelled tag in a test would quietly query English.
  intl::LanguageIndex index(std::string_view tag) const { return catalogue->find_language(tag).index; }
  std::unique_ptr<Catalogue> catalogue;
  std::vector<std::string> warnings;
};

TEST_F(Fixture, BuildsTheTableWithWarnings) {
  // Warnings about skipped entries come before those about missing plural rules. A language
  // without rules stays in the table and keeps its ordinary texts.
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "en: reserved or embedded twice; skipped",
                          "pseudo: reserved or embedded twice; skipped",
                          "de: reserved or embedded twice; skipped",
                          "qq: no plural rules; plurals show in English",
                          "qq-br: no plural rules; plurals show in English",
                      }));
  EXPECT_EQ(catalogue->language_code(0), "en");
  EXPECT_EQ(catalogue->language_code(1), "pseudo");
  EXPECT_EQ(catalogue->language_code(2), "de");
  // An index past the end is answered as English instead of failing; translate, language_name and
  // is_rtl are held to the same rule.
  EXPECT_EQ(catalogue->language_code(99), "en");
  EXPECT_EQ(catalogue->plural_form_count(index("de")), 2u);
  EXPECT_EQ(catalogue->plural_form_count(index("ru")), 3u);
  EXPECT_EQ(catalogue->plural_form_count(index("ar")), 6u);
  EXPECT_EQ(catalogue->plural_form_count(index("ja")), 1u);
  EXPECT_EQ(catalogue->plural_form_count(index("pt")), 2u);  // pt-PT: "many" starts at a million
  // The chain starts with the language itself. The two Chinese entries do not back each other up,
  // since a reader of one script is not served by the other.
  EXPECT_EQ(catalogue->fallback_chain(index("pt-br")), (std::vector{index("pt-br"), index("pt")}));
  EXPECT_EQ(catalogue->fallback_chain(index("zh-hant")), std::vector{index("zh-hant")});
  EXPECT_EQ(catalogue->fallback_chain(index("sr-latn")), std::vector{index("sr-latn")});
}

TEST_F(Fixture, LooksUpWithContextsAndFallbacks) {
  const auto de = index("de");
  EXPECT_EQ(catalogue->translate(de, "Open"), "\xC3\x96" "ffnen");
  EXPECT_EQ(catalogue->translate_in_context(de, "menu", "Open"), "Men\xC3\xBC \xC3\xB6" "ffnen");
  // There is no toolbar row, so the plain Open answers. The menu row must not, as its wording
  // belongs to another context.
  EXPECT_EQ(catalogue->translate_in_context(de, "toolbar", "Open"), "\xC3\x96" "ffnen");
  EXPECT_EQ(catalogue->translate(de, "Close"), "Close");
  EXPECT_EQ(catalogue->translate(de, "broken {x}"), "broken {x}");  // rejected row
  EXPECT_EQ(catalogue->rows(de).messages,
            std::vector<std::string>{"de/app: line 8: placeholders differ from the source text"});
  EXPECT_EQ(catalogue->translate(0, "Open"), "Open");
  EXPECT_EQ(catalogue->translate(99, "Open"), "Open");
  EXPECT_EQ(catalogue->translate(index("pt-br"), "Save"), "Salvar");
  EXPECT_EQ(catalogue->translate(index("pt-br"), "Open"), "Abrir");
}

TEST_F(Fixture, PseudoLanguageBracketsEveryLine) {
  // The line break stays outside the brackets, so each line shows by itself whether it is cut off.
  const std::string_view first = catalogue->translate(1, "Two\nlines");
  EXPECT_EQ(first, OPEN "Two" CLOSE "\n" OPEN "lines" CLOSE);
  // Equal addresses show that the second call returned the stored text and that the first view
  // still points at it. The context makes no difference to the pseudo language.
  EXPECT_EQ(catalogue->translate_in_context(1, "menu", "Two\nlines").data(), first.data());  // cached
  EXPECT_EQ(catalogue->translate_plural(1, 2, "{n} file", "{n} files"), OPEN "2 files" CLOSE);
}

TEST_F(Fixture, PluralForms) {
  // Russian 11 takes the third form although it ends in 1, and 3 takes the second. French counts 0
  // as singular. The German 1234567 is grouped with commas because the number format is set apart
  // from the language. The row of qq is ignored, as without plural rules no form can be chosen.
  const std::tuple<const char*, std::uint64_t, std::string> cases[] = {
      {"en", 0, "0 files"},
      {"en", 1, "1 file"},
      {"de", 1, "1 Datei"},
      {"de", 1234567, "1,234,567 Dateien"},
      {"ru", 1, "1 \xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB"},
      {"ru", 3, "3 \xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB\xD0\xB0"},
      {"ru", 11, "11 \xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB\xD0\xBE\xD0\xB2"},
      // 1,000,000 is "many" in French, which the whole numbers up to 1000 never reach: the last form.
      {"fr", 1000000, "1,000,000 fichiers"},
      {"fr", 0, "0 fichier"},
      {"qq", 1, "1 file"},  // no rules: English
      {"qq-br", 5, "5 files"},
  };
  for (const auto& [tag, n, want] : cases) {
    SCOPED_TRACE(std::string(tag) + " " + std::to_string(n));
    EXPECT_EQ(catalogue->translate_plural(index(tag), n, "{n} file", "{n} files"), want);
  }
}

TEST_F(Fixture, UnitsUseTheCurrentNumberFormat) {
  // Replaces the English format set by the fixture. German has a row for KB but none for MB, which
  // therefore keeps the English unit and still gets the decimal comma.
  catalogue->set_number_format(intl::number_format_for_tag("de-DE"));
  EXPECT_EQ(catalogue->translate_unit(index("de"), 1.5, 2, "{n} KB"), "1,50 KByte");
  EXPECT_EQ(catalogue->translate_unit(index("de"), 1.5, 2, "{n} MB"), "1,50 MB");
  // Arabic here without a translated unit: the Latin one after its number, one left-to-right run.
  EXPECT_EQ(catalogue->translate_unit(index("ar"), 1.5, 2, "{n} MB"), LRI "1,50\u00A0MB" PDI);
  // In a right-to-left language a number and its unit are one measure, joined by a no-break space:
  // a unit in its own letters keeps its order in the sentence, the number in its own isolate; a
  // unit in Latin letters stands after its number in one left-to-right run (painted from the right
  // as written, "MB 2.25" read backwards).
  auto built = Catalogue::build({{"he", "",
                                  "unit\t{n} MB\t\xD7\x9E\xD7\x91 {n}\n"
                                  "unit\t{n} KB\t{n} KB\n"
                                  "unit\t{n} KB/sec\t{n} KB/\xD7\xA9\xD7\xA0\xD7\xB3\n"}},
                                {"he"});
  built.catalogue->set_number_format(intl::number_format_for_tag("he"));
  EXPECT_TRUE(built.catalogue->is_rtl(2));
  // The MB row puts Hebrew letters before the number, so that order is kept and just the number is
  // isolated. KB/sec begins with Latin letters, so number and unit form one run even though Hebrew
  // letters end it.
  const std::pair<const char*, std::string> cases[] = {
      {"{n} MB", "\xD7\x9E\xD7\x91\u00A0" LRI "2.25" PDI},
      {"{n} KB", LRI "2.25\u00A0KB" PDI},
      {"{n} KB/sec", LRI "2.25\u00A0KB/\xD7\xA9\xD7\xA0\xD7\xB3" PDI},
      {"{n} GB", LRI "2.25\u00A0GB" PDI},  // no row: the English unit
  };
  for (const auto& [unit, want] : cases) {
    SCOPED_TRACE(unit);
    EXPECT_EQ(built.catalogue->translate_unit(2, 2.25, 2, unit), want);
  }
}

TEST_F(Fixture, LanguagesAndTheirNames) {
  // Finding a language and being able to use it are separate answers: the pseudo language returns
  // its own index 1 but is not usable, and an unknown tag returns index 0, also not usable.
  EXPECT_EQ(catalogue->find_language("EN"), (LocaleMatch{true, 0}));
  EXPECT_EQ(catalogue->find_language("PSEUDO"), (LocaleMatch{false, 1}));
  EXPECT_EQ(catalogue->find_language("sr-Latn").usable, true);
  EXPECT_EQ(catalogue->find_language("xx"), (LocaleMatch{false, 0}));
  EXPECT_EQ(catalogue->language_name(0), "English");
  EXPECT_EQ(catalogue->language_name(index("de")), "Deutsch");
  EXPECT_EQ(catalogue->language_name(index("ru")), "ru");
  EXPECT_EQ(catalogue->language_name(99), "en");
  EXPECT_TRUE(catalogue->is_rtl(index("ar")));
  EXPECT_FALSE(catalogue->is_rtl(index("de")));
  EXPECT_FALSE(catalogue->is_rtl(99));
  const auto offered = catalogue->offered_languages();
  // Stops the test before offered[1] is read from a list that is too short.
  ASSERT_GE(offered.size(), 3u);
  // English leads the list. Arabic comes next although it is embedded after German, so the rest is
  // not in table order.
  EXPECT_EQ(offered[0], 0u);
  EXPECT_EQ(catalogue->language_code(offered[1]), "ar");
}

TEST_F(Fixture, MatchesLocaleNames) {
  struct Case {
    const char* name;
    const char* want;  // nullptr: no usable language
  };
  // Region or modifier picks the script: zh-TW gives the traditional entry and @latin the Latin
  // Serbian one. Plain sr_RS finds nothing, because Serbian is written in Cyrillic by default and
  // the table has no such entry. The pseudo language cannot be reached through a locale name.
  const Case cases[] = {
      {"zh-TW", "zh-hant"},  {"zh-CN", "zh-hans"},     {"zh_SG.UTF-8", "zh-hans"}, {"pt_PT", "pt"},
      {"pt-BR", "pt-br"},    {"sr_RS.UTF-8@latin", "sr-latn"}, {"sr_RS", nullptr}, {"de_AT", "de"},
      {"c.utf8", "en"},      {"POSIX", "en"},           {"pseudo", nullptr},        {"", nullptr},
      {"xx_YY", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LocaleMatch m = catalogue->match_locale(c.name);
    // The index is compared just for usable matches, since an unusable one says nothing about
    // which language was meant.
    EXPECT_EQ(m.usable, c.want != nullptr);
    if (c.want != nullptr) {
      EXPECT_EQ(catalogue->language_code(m.index), c.want);
    }
  }
  // With no Brazilian entry in the table, pt-BR settles for pt at index 2.
  auto only_pt = Catalogue::build({{"pt", "", ""}}, {"pt"});
  EXPECT_EQ(only_pt.catalogue->match_locale("pt-BR"), (LocaleMatch{true, 2}));
}

TEST_F(Fixture, RejectedRowsAreLoggedOnce) {
  std::vector<std::string> lines;
  // Registered before the build, so that a message logged at any point from then on is caught. The
  // sink writes into the local vector and has to be removed before that goes out of scope.
  const auto sink = logging::add_line_sink([&](std::string_view line) { lines.emplace_back(line); });
  auto built = Catalogue::build({{"de", "\tA\tB\n", "\tA\tC\n\tbad\n"}}, {"de"});
  EXPECT_EQ(built.catalogue->translate(2, "A"), "C");  // app wins over common, no duplicate message
  EXPECT_EQ(built.catalogue->translate(2, "A"), "C");
  logging::remove_sink(sink);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("zarodownload::i18n: translation catalog: de/app: line 2: 2 columns; expected 3; row skipped"),
            std::string::npos);
}

TEST(CatalogueThreads, FirstLookupsRaceSafely) {
  auto built = Catalogue::build({{"de", "", kGerman}}, {"de"});
  const Catalogue& c = *built.catalogue;
  std::vector<std::thread> threads;
  // Sized before the threads start, so no element moves while they run. Each thread writes its own
  // element, and the results are read after the joins.
  std::vector<std::string> seen(8);
  for (std::size_t t = 0; t < seen.size(); ++t) {
    threads.emplace_back([&, t] {
      // Even threads ask for German and odd ones for the pseudo language, so first uses of both
      // meet.
      seen[t] = std::string(c.translate(t % 2 == 0 ? 2 : 1, "Open")) + c.language_name(2) +
                std::to_string(c.rows(2).rows.size()) + std::to_string(c.number_format() != nullptr);
    });
  }
  for (auto& thread : threads) thread.join();
  for (std::size_t t = 2; t < seen.size(); ++t) EXPECT_EQ(seen[t], seen[t % 2]);
  // The trailing 61 is the six accepted German rows followed by 1 for a number format that is
  // present although none was set here.
  EXPECT_EQ(seen[0], "\xC3\x96" "ffnenDeutsch61");
}

// The default language follows LANGUAGE, then LC_ALL / LC_MESSAGES / LANG, with glibc's names.
TEST(DefaultLanguage, FollowsTheEnvironment) {
  struct Case {
    const char* language;  // LANGUAGE, nullptr unset
    const char* lang;      // LANG
    const char* want;
  };
  // In the case with fi:ja_JP:de, Finnish is not embedded, so the next entry wins and LANG is not
  // reached. An empty LANGUAGE behaves like an unset one.
  const Case cases[] = {
      {nullptr, "en_US.UTF-8", "en"},       {nullptr, "pt_PT.UTF-8", "pt"},
      {nullptr, "pt_BR.UTF-8", "pt-br"},    {nullptr, "zh_TW.UTF-8", "zh-hant"},
      {nullptr, "zh_CN.UTF-8", "zh-hans"},  {nullptr, "sr_RS.UTF-8@latin", "sr-latn"},
      {nullptr, "ar_EG.UTF-8", "ar"},       {nullptr, "he_IL.UTF-8", "he"},
      {nullptr, "ja_JP.UTF-8", "ja"},       {nullptr, "de_DE.UTF-8", "de"},
      {nullptr, "C", "en"},                 {nullptr, "POSIX", "en"},
      {nullptr, "fi_FI.UTF-8", "en"},       {"fi:ja_JP:de", "de_DE.UTF-8", "ja"},
      {"", "ar_EG.UTF-8", "ar"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang);
    if (c.language != nullptr) {
      ::setenv("LANGUAGE", c.language, 1);
    } else {
      ::unsetenv("LANGUAGE");
    }
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    ::setenv("LANG", c.lang, 1);
    // The names are real glibc locales of this machine (locales-all).
    const locale_t real = ::newlocale(LC_ALL_MASK, c.lang, static_cast<locale_t>(nullptr));
    // A locale that is not installed fails its case, but the language choice is still checked. The
    // null test before freelocale is needed, since it must not be given a null locale.
    EXPECT_NE(real, static_cast<locale_t>(nullptr));
    if (real != static_cast<locale_t>(nullptr)) ::freelocale(real);
    // Built after the variables are set, because the default language is taken from them.
    auto built = Catalogue::build({{"de", "", ""},
                                   {"pt", "", ""},
                                   {"pt-br", "", ""},
                                   {"zh-hans", "", ""},
                                   {"zh-hant", "", ""},
                                   {"sr-latn", "", ""},
                                   {"ar", "", ""},
                                   {"he", "", ""},
                                   {"ja", "", ""}},
                                  {"de", "pt", "pt-br", "zh-hans", "zh-hant", "sr-latn", "ar", "he", "ja"});
    EXPECT_EQ(built.catalogue->language_code(built.catalogue->default_language()), c.want);
  }
  ::unsetenv("LANGUAGE");
  ::unsetenv("LANG");
}

}  // namespace
