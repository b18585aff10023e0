/*
 * Translates the controls' own captions through one shared translator, empty until set, and falls
 * back to the text catalogue without one.
 */
#include "ui/controls/control_texts.h"

#include "ui/text/ui_translation.h"

namespace winui {
namespace {

Translator& translator() {
  static Translator t;
  return t;
}

}  // namespace

void set_control_translator(Translator translate) { translator() = std::move(translate); }

std::string control_text(std::string_view english) {
  const Translator& t = translator();
  return t ? t(english) : std::string(text::translate(english));
}

}  // namespace winui
