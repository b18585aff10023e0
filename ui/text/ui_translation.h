#pragma once
// The UI language of the controls that translate their own English captions (buttons, check
// boxes, links): the catalogue and language the App chose. English until one is set. UI thread.
#include <string_view>

#include "i18n/catalogue.h"

namespace text {

// `catalogue` must outlive its use here (the App's catalogue lives for the process); nullptr
// goes back to English.
void set_ui_language(const intl::Catalogue* catalogue, intl::LanguageIndex language);
// The text in the UI language, or the English text when it has no translation. The result borrows
// from the catalogue or from `english`.
[[nodiscard]] std::string_view translate(std::string_view english);

}  // namespace text
