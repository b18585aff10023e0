#pragma once
// The seven built-in presets as theme texts in TOML, in menu order after the classic theme: the files
// of ui/theme/presets/, compiled in (ui/theme/presets/embed.py).
#include <span>
#include <string_view>

namespace themefile {

struct PresetText {
  std::string_view key;
  std::string_view text;
};

[[nodiscard]] std::span<const PresetText> preset_texts();

}  // namespace themefile
