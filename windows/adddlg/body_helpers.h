#pragma once
// Small helpers the add windows' bodies share: a palette colour of the current theme and a
// rectangle given in the dialog's points.
#include "ui/dialog/dialog_runner.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/mirror.h"

namespace adddlg {

inline palette::Colour colour(theme::Role role) { return theme::current_palette()[role]; }

inline widgets::RectF box(const dialog::BodyContext& b, float l, float t, float r, float bottom) {
  return {b.at_x(l), b.at_y(t), b.at_x(r), b.at_y(bottom)};
}

}  // namespace adddlg
