/*
 * Keeps one catalogue and language pair for the whole process, which set_ui_language replaces and
 * the other two functions read. While the catalogue is null, translate hands back the caller's own
 * view and the direction is left to right.
 */
#include "ui/text/ui_translation.h"

#include "ui/text/ui_direction.h"

namespace text {
namespace {

struct UiLanguage {
  const intl::Catalogue* catalogue = nullptr;
  intl::LanguageIndex language = intl::kEnglish;
};

UiLanguage& current() {
  static UiLanguage language;
  return language;
}

}  // namespace

void set_ui_language(const intl::Catalogue* catalogue, intl::LanguageIndex language) {
  current() = {catalogue, language};
}

std::string_view translate(std::string_view english) {
  const UiLanguage& l = current();
  return l.catalogue ? l.catalogue->translate(l.language, english) : english;
}

bool ui_right_to_left() {
  const UiLanguage& l = current();
  return l.catalogue != nullptr && l.catalogue->is_rtl(l.language);
}

}  // namespace text
