#pragma once
// Placing a dialog body's parts in the dialog's points: a rectangle, a push button and a one-line
// text cut with its tooltip. UI thread, inside the dialog window's frame. A body calls them unqualified:
// they take its BodyContext, so the lookup finds them here.
#include <string_view>

#include "ui/controls/button.h"
#include "ui/dialog/dialog_runner.h"
#include "ui/theme/theme.h"
#include "ui/widgets/mirror.h"

namespace dialog {

// The rectangle from (left, top) to (right, bottom) in points, in window coordinates.
[[nodiscard]] widgets::RectF rect_at(const BodyContext& b, float left, float top, float right, float bottom);

// A push button at (left, top), `width` by 21 pt, its caption English (translated here).
winui::ButtonResponse push(BodyContext& b, float left, float top, float width, std::string_view english,
                           winui::ButtonKind kind);

// A line from x (its text point at y) to `right` in the colour of `role`, cut with its whole text as
// tooltip; also a readable node under `key`.
void text_line(BodyContext& b, float x, float y, std::string_view text, theme::Role role, float right,
               std::string_view key);

}  // namespace dialog
