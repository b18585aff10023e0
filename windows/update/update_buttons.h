#pragma once
// The update dialog's buttons: a first action ("Retry", "Download" or "Update now") and a second
// ("OK", "Later" or "Cancel"), each optional. Pure.

#include <optional>
#include <string>
#include <vector>

namespace updatedlg {

inline constexpr float kButtonWidth = 73.0F;  // points

struct Button {
  std::string label;
  float width = kButtonWidth;
  bool operator==(const Button&) const = default;
};

// The labels that are present, first before second, each kButtonWidth wide.
[[nodiscard]] std::vector<Button> button_list(const std::optional<std::string>& first,
                                              const std::optional<std::string>& second);

}  // namespace updatedlg
