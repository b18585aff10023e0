#pragma once
// The up-down buttons of the spin boxes and the time picker: the rectangle split at its middle
// into "Increase" above and "Decrease" below, each a flat button with an arrow, hot and pressed
// fills, its node, and the held-button repeat. Rectangles are logical window pixels. UI thread,
// inside a toolkit window.
#include <string_view>

#include "ui/widgets/mirror.h"

namespace winui {

// The step of this frame: +1 (upper half fired), -1 (lower half) or 0. `salt` names the buttons
// in their window. The toolkit's last item afterwards is the one before them (the box they belong to).
int updown_buttons(const widgets::RectF& rect, bool enabled, std::string_view salt);

}  // namespace winui
