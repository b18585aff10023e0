#pragma once
// A push-button face without a caption, for a picture the caller paints into it afterwards; the
// translated caption is its accessible name and hover tooltip. The rectangle is used as given (window
// units, already placed). UI thread, inside a toolkit window.
#include <string_view>

#include "ui/controls/control_sense.h"

namespace winui {

// `key` tells icon buttons of one window apart; `english` is the caption, translated here.
ControlResponse icon_button(const widgets::RectF& rect, std::string_view key, bool enabled, std::string_view english);

}  // namespace winui
