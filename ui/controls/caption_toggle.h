#pragma once
// An invisible click target over a caption the caller draws: a click with the primary pointer
// button, Space while focused or a press asked of its node flips the flag. The rectangle is logical
// (window units), mirrored as a whole in a right-to-left span. Its node is a check box named by the
// key, checked while the flag is set. As the caption of another control (`caption_of_box`: a bare
// check box the caller drew and named), it is no tab stop and has no node of its own: a screen
// reader meets the box once. UI thread, inside a toolkit window.
#include <cstdint>
#include <string_view>

#include "ui/controls/control_sense.h"

namespace winui {

enum class ToggleSense : std::uint8_t { click = 0, hover = 1, caption_of_box = 2 };

ControlResponse caption_toggle(const widgets::RectF& rect, std::string_view key, bool& flag,
                               ToggleSense sense = ToggleSense::click);

}  // namespace winui
