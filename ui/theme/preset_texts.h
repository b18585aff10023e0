#pragma once
// The seven built-in presets as theme texts in TOML, in menu order after the classic theme.
#include <span>
#include <string_view>

namespace themefile {

struct PresetText {
  std::string_view key;
  std::string_view text;
};

[[nodiscard]] std::span<const PresetText> preset_texts();

}  // namespace themefile
