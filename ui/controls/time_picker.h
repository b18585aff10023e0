#pragma once
// The time-of-day control: hours, minutes and seconds (and AM/PM in the 12-hour clock) edited field
// by field with the keyboard, the mouse wheel or its up-down buttons; Escape takes the focus away
// from it (and goes no further). The pickers of one page share one edit state, so only one field is
// active at a time. The time always reads left to right, also in a right-to-left UI (where its
// buttons sit at the left). Rectangles are logical window pixels. UI thread, inside a toolkit window.
#include <string>
#include <string_view>

#include "ui/controls/time_edit.h"
#include "ui/widgets/mirror.h"

namespace winui {

// The regional clock and the translated AM and PM (the caller's: the UI language and the user's
// regional settings belong to the application).
struct TimeClock {
  bool clock24 = true;
  std::string am = "AM", pm = "PM";
};

// No result: the caller compares the time before and after. `salt` names the picker in its page.
void time_picker(const widgets::RectF& rect, TimeOfDay& time, bool enabled, std::string_view salt, TimeEditState& state,
                 const TimeClock& clock);

}  // namespace winui
