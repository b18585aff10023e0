/*
 * Translates the captions one by one in the order given, so each result has the same index as its
 * English caption.
 */
#include "ui/theme/menubar_captions.h"

namespace chrome {

std::vector<std::string> menubar_captions(const intl::Catalogue& catalogue, intl::LanguageIndex language,
                                          std::span<const std::string_view> english) {
  std::vector<std::string> out;
  out.reserve(english.size());
  for (std::string_view caption : english) out.emplace_back(catalogue.translate_in_context(language, "menubar", caption));
  return out;
}

}  // namespace chrome
