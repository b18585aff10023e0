#pragma once
// The menu bar's keyboard state across frames: Alt pressed and released with nothing between opens
// the first menu, Alt with a title's access letter opens that title, F10 alone opens the first. Alt
// going down turns the keyboard cues on. UI thread.
#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "ui/widgets/keyboard.h"

namespace widgets {

struct MenubarAlt {
  bool alt_down = false;  // Alt was held at the end of the previous frame
  bool alt_tap = false;   // Alt went down and nothing else came since
};

struct MenubarAltStep {
  bool cues_on = false;             // the keyboard cues are to be turned on (set_keyboard_cues)
  std::optional<std::size_t> open;  // the menu to open
};

// One frame. `access_keys` are the titles' access letters in lower case, in menu order. While
// `idle` is false (a menu or a popup is open, or an edit box has the focus) the state is cleared
// and nothing opens.
MenubarAltStep step_menubar_alt(MenubarAlt& state, const MenubarKeys& keys, std::span<const std::string> access_keys,
                                bool idle);

}  // namespace widgets
