/*
 * Senses clicks over a mirrored rectangle, records a check box node for it and flips the caller's
 * flag at most once a call, whether the pointer, the keyboard or the node asked.
 */
#include "ui/controls/caption_toggle.h"

#include "ui/widgets/access_nodes.h"
#include "ui/widgets/node_windows.h"

namespace winui {

ControlResponse caption_toggle(const widgets::RectF& logical, std::string_view key, bool& flag, ToggleSense sense) {
  const widgets::RectF r = widgets::mirror_rect(logical);
  const std::uint32_t id = control_id("caption", key);
  const bool clicks = sense != ToggleSense::hover;
  const bool own = sense != ToggleSense::caption_of_box;
  // Hover-only: the toolkit keeps it out of the clicks and the focus.
  ControlResponse out = sense_control(r, id, {.enabled = clicks, .focusable = own});
  // Returns before the node is recorded, so node presses are not looked up for it.
  if (!own) {
    if (out.clicked) flag = !flag;
    return out;
  }
  // The node carries the flag as it was before this call's flip.
  winui::widget_info_label(widgets::NodeRole::check_box, key, clicks, flag);
  if (widgets::NodeTable* table = widgets::current_nodes()) {
    if (widgets::Node* node = table->recorded(id)) node->focused = out.focused;
  }
  if (clicks && press_requested(id)) out.clicked = true;
  if (out.clicked) flag = !flag;
  return out;
}

}  // namespace winui
