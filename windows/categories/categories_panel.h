#pragma once
// The categories panel in the main window: its width from the settings (at least 100 points, at
// most 60 % of the window), the splitter that sets it, the tree's keyboard focus (Tab and
// Shift+Tab) with its arrows, Home and End, the tree drawn over the App's nodes, its answer
// applied to the App (the view, the branch flags, closing the panel) and the node's context menu,
// whose chosen entry is the frame's command. UI thread, inside the main window's frame.
#include "app/actions/run_action.h"
#include "app/app.h"
#include "ui/text/text_painter.h"

namespace categories {

struct PanelFrame {
  float scale = 1;   // window units per point
  float width = 0;   // the window's width in points
  float top = 0;     // the client area's top in points (below the program's own caption)
  float bottom = 0;  // the content area's bottom in points
};

// The panel's width for a window `window_width` points wide.
[[nodiscard]] float panel_width(std::uint32_t setting, float window_width);
// The width setting the panel is laid out with: one the user set as it stands; the default widened
// so that the names of the tree's first rows with the list's count ("All Downloads (201)") show
// whole in the UI language, `m` measuring at `scale` window units per point.
[[nodiscard]] std::uint32_t shown_width_setting(std::uint32_t setting, std::size_t downloads, const text::TextMeasure& m,
                                                float scale);

// Draws the panel while the App shows it, in the place the main window's layout gives it (from
// the window's start edge, below the menu bar and the toolbar). A command chosen in a node's menu
// goes into `chosen`.
void categories_panel(app::App& app, text::TextPainter& tp, const PanelFrame& frame, app::ChosenAction& chosen);

}  // namespace categories
