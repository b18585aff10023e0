/*
 * Collects the translated menu texts for the languages the current catalogue offers, looking both
 * up by their English wording. A language's code goes through entry_locale to become the locale
 * spelling of its row.
 */
#include "texts/desktop_entry_texts.h"

#include <string_view>

#include "texts/ui_language.h"

namespace i18n {
namespace {

// Desktop entries key their translations by POSIX locale names: a region after "_" in capitals,
// and the Chinese scripts by the regions that write them.
std::string entry_locale(std::string_view code) {
  // The general rule below would turn "zh-hans" into "zh_HANS", so both scripts are mapped first.
  if (code == "zh-hans") return "zh_CN";
  if (code == "zh-hant") return "zh_TW";
  std::string locale(code);
  if (const auto dash = locale.find('-'); dash != std::string::npos) {
    locale[dash] = '_';
    // "pt-br" becomes "pt_BR", while "ru" has no dash and comes back as it is.
    for (std::size_t i = dash + 1; i < locale.size(); ++i) {
      if (locale[i] >= 'a' && locale[i] <= 'z') locale[i] = char(locale[i] - 'a' + 'A');
    }
  }
  return locale;
}

}  // namespace

std::vector<DesktopEntryTexts> desktop_entry_translations() {
  constexpr std::string_view kGenericName = "Download Manager";
  constexpr std::string_view kComment = "Download files, torrents and videos";
  const intl::Catalogue& texts = catalogue();
  std::vector<DesktopEntryTexts> rows;
  for (const intl::LanguageIndex language : texts.offered_languages()) {
    if (language == intl::kEnglish) continue;
    const std::string_view generic_name = texts.translate(language, "Download Manager");
    const std::string_view comment = texts.translate(language, "Download files, torrents and videos");
    // Texts that both equal the English ones add nothing to the entry; if one differs, the row is
    // kept with both.
    if (generic_name == kGenericName && comment == kComment) continue;
    rows.push_back({entry_locale(texts.language_code(language)), std::string(generic_name), std::string(comment)});
  }
  return rows;
}

}  // namespace i18n
