#include "texts/language_order.h"

#include <algorithm>
#include <functional>

namespace i18n {

std::vector<const UiLanguage*> chooser_order(std::span<const UiLanguage> languages) {
  std::vector<const UiLanguage*> rows;
  rows.reserve(languages.size());
  for (const auto& language : languages) rows.push_back(&language);
  // string_view compares as unsigned bytes (char_traits<char>), so this is code-point order.
  std::ranges::stable_sort(rows, std::less<>{}, [](const UiLanguage* l) { return l->english_name; });
  return rows;
}

}  // namespace i18n
