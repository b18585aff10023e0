#pragma once
// A hyperlink-style text: the translated caption in the `link` colour, underlined while hovered
// with the pointing hand, its node (role link) and the driver's press. Positions are logical window
// units. UI thread, inside a toolkit window.
#include <string_view>

#include "ui/text/text_painter.h"

namespace winui {

// True when the link was activated in this frame: a click with the primary pointer button, Space
// or Enter while focused, or a press asked of its node. `key` tells links of one window apart.
bool link(text::TextPainter& tp, float x, float baseline_y, std::string_view english, std::string_view key);

}  // namespace winui
