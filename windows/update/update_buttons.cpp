/*
 * Packs the labels that are present without gaps, so a lone second one lands at index 0.
 */
#include "windows/update/update_buttons.h"

namespace updatedlg {

std::vector<Button> button_list(const std::optional<std::string>& first, const std::optional<std::string>& second) {
  std::vector<Button> buttons;
  for (const auto* label : {&first, &second}) {
    if (*label) buttons.push_back({**label, kButtonWidth});
  }
  return buttons;
}

}  // namespace updatedlg
