#pragma once
// The order of the language chooser's rows: by English name, byte by byte (code-point order, not a
// language's collation); rows with the same name keep the table's order. Pure.

#include <span>
#include <vector>

#include "texts/ui_language.h"

namespace i18n {

[[nodiscard]] std::vector<const UiLanguage*> chooser_order(std::span<const UiLanguage> languages);

}  // namespace i18n
