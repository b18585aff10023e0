#pragma once
// What the tests of layout rules (widths, rows, captions) share, without a window or a font: a
// text measure that gives every byte the same width, and the pseudo-language for a scope.
#include <string_view>

#include "i18n/catalogue.h"
#include "texts/ui_language.h"
#include "ui/text/text_measure.h"

namespace fixture {

// `per_byte` points for each byte of a text (5.3: widths that need rounding).
class PerByteMeasure : public text::TextMeasure {
 public:
  explicit PerByteMeasure(float per_byte) : per_byte_(per_byte) {}
  [[nodiscard]] float width(std::string_view text) const override { return per_byte_ * static_cast<float>(text.size()); }

 private:
  float per_byte_;
};

// The UI in the pseudo-language, whose texts differ from the English ones, for the object's life;
// English after.
class PseudoLanguage {
 public:
  PseudoLanguage() { i18n::set_language(intl::kPseudo); }
  ~PseudoLanguage() { i18n::set_language(intl::kEnglish); }
  PseudoLanguage(const PseudoLanguage&) = delete;
  PseudoLanguage& operator=(const PseudoLanguage&) = delete;
};

}  // namespace fixture
