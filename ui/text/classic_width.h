#pragma once
// Label widths as the classic look's menus size their items: whole pixels in the UI face at a
// 12-pixel em, not zoomed, shaped like every other text. Each distinct text is measured once per
// thread and its width kept for the run.
#include <cstdint>
#include <string_view>

#include "ui/text/text_measure.h"

namespace text {

[[nodiscard]] std::uint32_t classic_text_width(std::string_view text);
// How many texts this thread has measured (not read from the kept widths).
[[nodiscard]] std::uint64_t classic_widths_measured();

// classic_text_width as the text rules' measure.
class ClassicMeasure : public TextMeasure {
 public:
  [[nodiscard]] float width(std::string_view text) const override {
    return static_cast<float>(classic_text_width(text));
  }
};

}  // namespace text
