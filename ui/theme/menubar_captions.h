#pragma once
// The main menu bar's captions ("&File", ...) in the UI language, looked up under the translation
// context "menubar" first (a caption may read differently in the bar than elsewhere), then
// without a context, else kept in English. Any thread.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/catalogue.h"

namespace chrome {

[[nodiscard]] std::vector<std::string> menubar_captions(const intl::Catalogue& catalogue, intl::LanguageIndex language,
                                                        std::span<const std::string_view> english);

}  // namespace chrome
