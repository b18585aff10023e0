#pragma once
// The handler the notification-area icon calls for each of its pointer events.

#include <cstdint>
#include <string>

#include "windows/tray/tray_command.h"

namespace tray {

enum class IconEventKind : std::uint8_t { Click, DoubleClick, Enter, Move, Leave };
enum class PointerButton : std::uint8_t { Left, Right, Middle };
enum class ButtonState : std::uint8_t { Released, Pressed };

struct IconEvent {
  IconEventKind kind = IconEventKind::Click;
  PointerButton button = PointerButton::Left;
  ButtonState state = ButtonState::Released;
  std::string icon_id{};
};

// A left-button click, on its release, sends Show and asks for a frame; every other event is
// ignored. A full channel drops the command (the icon is clicked again). Any thread.
void on_icon_event(TrayLink& link, const IconEvent& event);

}  // namespace tray
