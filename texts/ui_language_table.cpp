// The UI languages the language chooser offers, in the chooser's order.
#include "texts/ui_language.h"

namespace i18n {
namespace {

// Each code must be lower case and unique: the lookup below folds only the caller's letters, so a
// row with a capital could never match, and of two equal codes only the first would be found. Rows
// after English run in code order, which the chooser shows but the lookup doesn't need. Where a
// language has several regional or script rows, both names carry the variant in brackets, as with
// "es" and "es-mx". Flags are no key: "in" stands on many rows.
constexpr UiLanguage kLanguages[] = {
    {"en", "English", "English", "gb"},
    {"af", "Afrikaans", "Afrikaans", "za"},
    {"am", "Amharic", "አማርኛ", "et"},
    {"ar", "Arabic", "العربية", "iq"},
    {"as", "Assamese", "অসমীয়া", "in"},
    {"az", "Azerbaijani", "Azərbaycan", "az"},
    {"be", "Belarusian", "Беларуская", "by"},
    {"bg", "Bulgarian", "Български", "bg"},
    {"bn", "Bangla", "বাংলা", "bd"},
    {"bs", "Bosnian", "Bosanski", "ba"},
    {"ca", "Catalan", "Català", "es-ct"},
    {"ca-es-valencia", "Valencian", "Valencià", "es"},
    {"chr", "Cherokee", "ᏣᎳᎩ", "us"},
    {"cs", "Czech", "Čeština", "cz"},
    {"cy", "Welsh", "Cymraeg", "gb-wls"},
    {"da", "Danish", "Dansk", "dk"},
    {"de", "German", "Deutsch", "de"},
    {"el", "Greek", "Ελληνικά", "gr"},
    {"es", "Spanish (Spain)", "Español (España)", "es"},
    {"es-mx", "Spanish (Mexico)", "Español (México)", "mx"},
    {"et", "Estonian", "Eesti", "ee"},
    {"eu", "Basque", "Euskara", "es-pv"},
    {"fa", "Persian", "فارسی", "ir"},
    {"fi", "Finnish", "Suomi", "fi"},
    {"fil", "Filipino", "Filipino", "ph"},
    {"fr", "French (France)", "Français (France)", "fr"},
    {"fr-ca", "French (Canada)", "Français (Canada)", "ca"},
    {"ga", "Irish", "Gaeilge", "ie"},
    {"gd", "Scottish Gaelic", "Gàidhlig", "gb-sct"},
    {"gl", "Galician", "Galego", "es-ga"},
    {"gu", "Gujarati", "ગુજરાતી", "in"},
    {"he", "Hebrew", "עברית", "il"},
    {"hi", "Hindi", "हिन्दी", "in"},
    {"hr", "Croatian", "Hrvatski", "hr"},
    {"hu", "Hungarian", "Magyar", "hu"},
    {"hy", "Armenian", "Հայերեն", "am"},
    {"id", "Indonesian", "Bahasa Indonesia", "id"},
    {"is", "Icelandic", "Íslenska", "is"},
    {"it", "Italian", "Italiano", "it"},
    {"ja", "Japanese", "日本語", "jp"},
    {"ka", "Georgian", "ქართული", "ge"},
    {"kk", "Kazakh", "Қазақ тілі", "kz"},
    {"km", "Khmer", "ខ្មែរ", "kh"},
    {"kn", "Kannada", "ಕನ್ನಡ", "in"},
    {"ko", "Korean", "한국어", "kr"},
    {"kok", "Konkani", "कोंकणी", "in"},
    {"lb", "Luxembourgish", "Lëtzebuergesch", "lu"},
    {"lo", "Lao", "ລາວ", "la"},
    {"lt", "Lithuanian", "Lietuvių", "lt"},
    {"lv", "Latvian", "Latviešu", "lv"},
    {"mi", "Maori", "Māori", "nz"},
    {"mk", "Macedonian", "Македонски", "mk"},
    {"ml", "Malayalam", "മലയാളം", "in"},
    {"mr", "Marathi", "मराठी", "in"},
    {"ms", "Malay", "Bahasa Melayu", "my"},
    {"mt", "Maltese", "Malti", "mt"},
    {"nb", "Norwegian Bokmål", "Norsk bokmål", "no"},
    {"ne", "Nepali", "नेपाली", "np"},
    {"nl", "Dutch", "Nederlands", "nl"},
    {"nn", "Norwegian Nynorsk", "Norsk nynorsk", "no"},
    {"or", "Odia", "ଓଡ଼ିଆ", "in"},
    {"pa", "Punjabi", "ਪੰਜਾਬੀ", "in"},
    {"pl", "Polish", "Polski", "pl"},
    {"pt", "Portuguese (Portugal)", "Português (Portugal)", "pt"},
    {"pt-br", "Portuguese (Brazil)", "Português (Brasil)", "br"},
    {"quz", "Quechua", "Runasimi", "pe"},
    {"ro", "Romanian", "Română", "ro"},
    {"ru", "Russian", "Русский", "ru"},
    {"sk", "Slovak", "Slovenčina", "sk"},
    {"sl", "Slovenian", "Slovenščina", "si"},
    {"sq", "Albanian", "Shqip", "al"},
    {"sr", "Serbian (Cyrillic)", "Српски (ћирилица)", "rs"},
    {"sr-latn", "Serbian (Latin)", "Srpski (latinica)", "rs"},
    {"sv", "Swedish", "Svenska", "se"},
    {"ta", "Tamil", "தமிழ்", "in"},
    {"te", "Telugu", "తెలుగు", "in"},
    {"th", "Thai", "ไทย", "th"},
    {"tr", "Turkish", "Türkçe", "tr"},
    {"tt", "Tatar", "Татар", "ru"},
    {"ug", "Uyghur", "ئۇيغۇرچە", "cn"},
    {"uk", "Ukrainian", "Українська", "ua"},
    {"ur", "Urdu", "اردو", "pk"},
    {"uz", "Uzbek", "Oʻzbek", "uz"},
    {"vi", "Vietnamese", "Tiếng Việt", "vn"},
    {"zh-hans", "Chinese (Simplified)", "简体中文", "cn"},
    {"zh-hant", "Chinese (Traditional)", "繁體中文", "tw"},
};

}  // namespace

// The span points at the constant array itself, so it and the views in its rows stay valid for the
// whole run.
std::span<const UiLanguage> ui_languages() { return kLanguages; }

// Walks the rows in order and returns a pointer into the constant table, which the caller doesn't
// own, or nullptr when no row matches. The match is on the whole code, with no fallback to a
// parent or sibling: "zh" finds nothing, though "zh-hans" and "zh-hant" are there.
const UiLanguage* find_language_entry(std::string_view code) {
  for (const UiLanguage& row : kLanguages) {
    // Comparing lengths first keeps "ca" from matching "ca-es-valencia" and makes the index into
    // row.code below valid. An empty code matches no row, as no row's code is empty.
    if (row.code.size() != code.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < code.size() && same; ++i) {
      char c = code[i];
      // "PT-BR" is compared as "pt-br" and matches; "pt_BR" fails at its third character, since
      // separators aren't converted.
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      same = c == row.code[i];
    }
    if (same) return &row;
  }
  return nullptr;
}

}  // namespace i18n
