/*
 * Turns a finished left click into a queued command, then requests the frame, which can find it
 * waiting.
 */
#include "windows/tray/tray_icon_event.h"

namespace tray {

void on_icon_event(TrayLink& link, const IconEvent& event) {
  if (event.kind != IconEventKind::Click || event.button != PointerButton::Left ||
      event.state != ButtonState::Released) {
    return;
  }
  link.commands.try_send(TrayCommand{TrayAction::Show});
  if (link.repaint) link.repaint();
}

}  // namespace tray
