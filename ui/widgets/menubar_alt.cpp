#include "ui/widgets/menubar_alt.h"

namespace widgets {

MenubarAltStep step_menubar_alt(MenubarAlt& s, const MenubarKeys& keys, std::span<const std::string> access_keys,
                                bool idle) {
  MenubarAltStep step;
  if (!idle) {
    s = {};
    return step;
  }
  if ((keys.alt_held || keys.alt_pressed) && !s.alt_down) {
    s.alt_tap = true;
    step.cues_on = true;
  }
  if (keys.other_key || !keys.letter.empty()) s.alt_tap = false;
  // A tap ends when Alt is up again, whether it went down in an earlier frame or in this one.
  const bool tap_ended = !keys.alt_held && s.alt_tap && (s.alt_down || keys.alt_pressed);
  s.alt_down = keys.alt_held;
  if (!keys.letter.empty()) {
    for (std::size_t i = 0; i < access_keys.size(); ++i) {
      if (access_keys[i] == keys.letter) {
        step.open = i;
        break;
      }
    }
  }
  if (!step.open && (keys.f10_alone || tap_ended)) step.open = 0;
  if (step.open) {
    s.alt_tap = false;
    step.cues_on = true;
  }
  return step;
}

}  // namespace widgets
