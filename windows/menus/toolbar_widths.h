#pragma once
// The toolbar's buttons measured before they are fitted to the window's width. UI thread
// (translation).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/text/text_measure.h"

namespace chrome {

struct ToolbarCaption {
  std::string_view caption{};  // English; translated in the context "toolbar"
  std::uint8_t slot = 0;     // which button: 0 Add URL ... 10 Stop Queue
};
struct ToolbarButtonWidth {
  std::string caption{};  // translated
  float width = 0;        // the caption's width rounded to the nearest whole point
  std::string_view icon{};  // the icon's id, empty for none
  bool operator==(const ToolbarButtonWidth&) const = default;
};

// The icon id of a toolbar slot ("tb-add-url" ... "tb-stop-queue"), empty for an unknown slot.
[[nodiscard]] std::string_view toolbar_icon(std::uint8_t slot);
// One entry per button, in order, measured in the toolbar's font.
[[nodiscard]] std::vector<ToolbarButtonWidth> toolbar_button_widths(const text::TextMeasure& measure,
                                                                    std::span<const ToolbarCaption> buttons);

}  // namespace chrome
