// The packed catalogues, the UI language and the texts built on lookups alone.
#include <gtest/gtest.h>

#include "texts/tests/texts_env.h"
#include "texts/country_names.h"
#include "texts/internal/country_table.h"
#include "texts/subtitle_texts.h"
#include "texts/ui_language.h"
#include "i18n/locale_names.h"

namespace {

// The UTF-8 bytes of the white square brackets U+27E6 and U+27E7, which the pseudo-language puts
// around a text. As macros they join with neighbouring literals into one string.
#define OPEN "\xE2\x9F\xA6"
#define CLOSE "\xE2\x9F\xA7"

TEST(PackedCatalogues, UnpackAndLookUp) {
  const auto& files = zdtest::test_languages().files;
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].code, "de");
  EXPECT_EQ(files[1].code, "ru");
  auto built = zdtest::build_test_catalogue();
  EXPECT_TRUE(built.warnings.empty());
  const intl::Catalogue& c = *built.catalogue;
  // Set before the lookups, on the same catalogue that "c" refers to. With this default format
  // decimals keep a point in both languages, hence "2.50 ГБ" below and not "2,50 ГБ".
  built.catalogue->set_number_format(intl::NumberFormat());
  const auto de = c.find_language("de").index, ru = c.find_language("ru").index;
  EXPECT_EQ(c.language_name(de), "Deutsch");
  // The same English word has two translations, told apart only by the context it is looked up in.
  EXPECT_EQ(c.translate_in_context(de, "menu", "Open"), "Menü öffnen");
  EXPECT_EQ(c.translate_in_context(de, "column", "Open"), "Öffnen");
  EXPECT_EQ(c.translate_plural(de, 1, "{n} file", "{n} files"), "1 Datei");
  // Russian picks the plural form by the number's last digits: 5 takes the "many" form, while 22
  // ends in 2 without being 12 and takes the "few" form.
  EXPECT_EQ(c.translate_plural(ru, 5, "{n} file", "{n} files"), "5 файлов");
  EXPECT_EQ(c.translate_plural(ru, 22, "{n} file", "{n} files"), "22 файла");
  EXPECT_EQ(c.translate_unit(ru, 2.5, 2, "{n} GB"), "2.50 ГБ");
  EXPECT_EQ(c.translate_unit(de, 2.5, 2, "{n} GB"), "2.50 GB");
  EXPECT_TRUE(c.rows(de).messages.empty());
}

TEST(UiLanguage, TableAndCodes) {
  const auto table = i18n::ui_languages();
  ASSERT_EQ(table.size(), 86u);
  EXPECT_EQ(table.front().code, "en");
  EXPECT_EQ(table.back().native_name, "繁體中文");
  // Codes are found whatever their letter case. A bare "zh" finds no entry, so the lookup doesn't
  // pick one of the Chinese scripts by itself.
  EXPECT_EQ(i18n::find_language_entry("ZH-HANT")->english_name, "Chinese (Traditional)");
  EXPECT_EQ(i18n::find_language_entry("zh"), nullptr);
  EXPECT_EQ(i18n::find_language_entry("gd")->flag, "gb-sct");
}

TEST(UiLanguage, SwitchingAndTranslating) {
  zdtest::use_language("en");
  i18n::set_language_by_code("DE");
  EXPECT_EQ(i18n::catalogue().language_code(i18n::current_language()), "de");
  EXPECT_EQ(i18n::tr("Open"), "Öffnen");
  // A text the German test catalogue doesn't translate comes back as its English source.
  EXPECT_EQ(i18n::tr("Close"), "Close");
  EXPECT_EQ(launch::tr_key_name("Enter"), "Eingabetaste");
  i18n::set_language_by_code("pseudo");  // never chosen by code: the default language instead
  EXPECT_EQ(i18n::current_language(), i18n::catalogue().default_language());
  // The pseudo-language can be set only by its constant, and it wraps the source text in the two
  // brackets.
  i18n::set_language(intl::kPseudo);
  EXPECT_EQ(i18n::tr("Open"), OPEN "Open" CLOSE);
  zdtest::use_language("ru");
  EXPECT_EQ(launch::tr_key_name("Enter"), "Enter");
  zdtest::use_language("en");  // the process's language for the tests after this one
}

TEST(UiLanguage, NumberFormatFollowsTheSystemOnlyInItsLanguage) {
  // The fields are the locale's name, its decimal mark and its group separator, here U+202F, a
  // narrow no-break space.
  const intl::LocaleInfo german_system{"de-DE", ",", "\xE2\x80\xAF"};
  EXPECT_EQ(i18n::number_locale_for("de", german_system), german_system);
  // With an English window on a German system, the system's separators are dropped and the
  // window's language decides.
  EXPECT_EQ(i18n::number_locale_for("en", german_system), (intl::LocaleInfo{"en-US", {}, {}}));
  EXPECT_EQ(i18n::number_locale_for("de", intl::LocaleInfo{"en-US", {}, {}}), (intl::LocaleInfo{"de", {}, {}}));
  // Only the language part has to match: "pt-br" and "pt-PT" are both Portuguese, so the system's
  // locale is taken whole, with its region and separator.
  EXPECT_EQ(i18n::number_locale_for("pt-br", intl::LocaleInfo{"pt-PT", {}, "."}), (intl::LocaleInfo{"pt-PT", {}, "."}));
  // The system's separators reach the German window's numbers.
  EXPECT_EQ(intl::format_float(intl::number_format_for_locale(i18n::number_locale_for("de", german_system)), 1234.5, 1),
            "1\xE2\x80\xAF" "234,5");
}

TEST(CountryNames, Codes) {
  zdtest::use_language("en");
  EXPECT_EQ(whereis::detail::kCountries.size(), 250u);
  // Only two capital letters of a listed country give a name: "de", "DEU" and an empty code give
  // none. XK is accepted although ISO 3166 doesn't assign it, while EU and UK are not, the United
  // Kingdom being GB.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"DE", "Germany"}, {"de", std::nullopt}, {"DEU", std::nullopt}, {"", std::nullopt},
      {"XK", "Kosovo"},  {"EU", std::nullopt}, {"UK", std::nullopt},  {"CD", "DR Congo"},
      {"CG", "Congo"},   {"GB", "United Kingdom"}, {"AX", "Aland Islands"}, {"TR", "Türkiye"},
      {"VG", "Virgin Islands (British)"}, {"VI", "Virgin Islands (U.S.)"}, {"CI", "Côte d'Ivoire"},
      {"SH", "Saint Helena, Ascension and Tristan da Cunha"}, {"MK", "North Macedonia"},
      {"VA", "Vatican City"}, {"TW", "Taiwan"}, {"HK", "Hong Kong"},
  };
  for (const auto& [code, want] : cases) {
    SCOPED_TRACE(code);
    EXPECT_EQ(whereis::country_name(code), want);
  }
  zdtest::use_language("de");
  EXPECT_EQ(whereis::country_name("DE"), "Deutschland");
  EXPECT_EQ(whereis::country_name("TV"), "Tuvalu");
  // Countries the catalogue has no row for are named as the language writes them, not in English.
  EXPECT_EQ(whereis::country_name("FR"), "Frankreich");
  EXPECT_EQ(whereis::country_name("XK"), "Kosovo");
  // The German name has a typographic apostrophe where the English one above has a straight one,
  // so the two can't be mistaken for each other.
  EXPECT_EQ(whereis::country_name("CI"), "Côte d’Ivoire");
  // An unknown code gives no name in a translated language either, neither the code itself nor a
  // placeholder.
  EXPECT_EQ(whereis::country_name("ZZ"), std::nullopt);
  zdtest::use_language("en");  // the process's language for the tests after this one
}

TEST(SubtitleTexts, Outcomes) {
  zdtest::use_language("en");
  // Each row is a language, an optional error and whether a second try succeeded. Success on the
  // second try wins over the error, so German's "HTTP 404" isn't shown. Without an error, as for
  // Dutch, the text says that the host refused because of too many requests.
  const std::vector<video::SubtitleOutcome> outcomes = {
      {"German", "HTTP 404", true},
      {"French", "HTTP 404", false},
      {"Dutch", std::nullopt, false},
  };
  EXPECT_EQ(video::subtitle_problem_texts(outcomes, "example.com"),
            (std::vector<std::string>{
                "Subtitles in German came on a second try: they're beside the video, not in it.",
                "Subtitles in French couldn't be downloaded: HTTP 404",
                "Subtitles in Dutch couldn't be downloaded: example.com refused (too many requests).",
            }));
  EXPECT_TRUE(video::subtitle_problem_texts({}, "x").empty());
  zdtest::use_language("de");
  // The error is put into the German sentence untranslated, and the host isn't mentioned because
  // there is an error to show.
  EXPECT_EQ(video::subtitle_problem_text({"Englisch", "kaputt", false}, "x"), "Untertitel auf Englisch fehlen: kaputt");
  zdtest::use_language("en");  // the process's language for the tests after this one
}

}  // namespace
