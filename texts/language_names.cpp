/*
 * Asks ICU's display names for the name of a language tag, in the locale built from the current UI
 * language's tag.
 */
#include "texts/language_names.h"

#include <unicode/locdspnm.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

#include "texts/ui_language.h"

namespace i18n {

std::optional<std::string> language_name_in_ui(std::string_view tag) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale named = icu::Locale::forLanguageTag(std::string(tag), status);
  if (U_FAILURE(status)) return std::nullopt;
  const std::string_view ui_tag = catalogue().language_code(current_language());
  const icu::Locale ui = icu::Locale::forLanguageTag(std::string(ui_tag), status);
  if (U_FAILURE(status)) return std::nullopt;
  // Standard names give "Portuguese (Brazil)" and not the dialect form "Brazilian Portuguese"; the
  // second context capitalises for a menu.
  UDisplayContext contexts[] = {UDISPCTX_STANDARD_NAMES, UDISPCTX_CAPITALIZATION_FOR_UI_LIST_OR_MENU};
  const std::unique_ptr<icu::LocaleDisplayNames> names(icu::LocaleDisplayNames::createInstance(ui, contexts, 2));
  if (!names) return std::nullopt;
  icu::UnicodeString name;
  names->localeDisplayName(named, name);
  std::string out;
  name.toUTF8String(out);
  // ICU answers with the tag itself (in its own spelling) when it has no name for it.
  const std::string icu_tag = named.getName();
  // Both spellings are compared, since "pt-br" is "pt_BR" in ICU's own form; either one, or an
  // empty text, means no name.
  if (out.empty() || out == tag || out == icu_tag) return std::nullopt;
  return out;
}

}  // namespace i18n
