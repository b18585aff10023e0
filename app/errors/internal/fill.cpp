/*
 * Looks up the translation first and fills it second, so a translation may place its placeholders
 * in another order; without values the translated text is returned as it is.
 */
#include "app/errors/internal/fill.h"

#include "app/texts/ui_language.h"

namespace errors::internal {

std::string fill(std::string_view english, const intl::PlaceholderValues& values) {
  const std::string_view translated = i18n::tr(english);
  if (values.empty()) return std::string(translated);
  return intl::fill_placeholders(translated, values);
}

std::string ltr(std::string_view value) { return intl::isolate_ltr(value); }

}  // namespace errors::internal
