#pragma once
// A frame's input of one key press, its modifiers held, for the tests of the keyboard rules.
#include "ui/widgets/frame_input.h"

namespace zdtest {

inline widgets::FrameInput one_press(widgets::Key key, widgets::Mods mods = {}) {
  widgets::FrameInput in;
  in.presses.push_back({key, mods, false});
  in.held = mods;
  return in;
}

}  // namespace zdtest
