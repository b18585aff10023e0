#pragma once
// The Speed Limiter settings window's working copy: made from the settings when the window opens,
// its two limit texts read back as numbers, and the confirmed copy stored in the settings and handed
// to the running downloads. UI thread.

#include <cstdint>
#include <string_view>

#include "app/app.h"
#include "app/slots/window_slots.h"

namespace app {

[[nodiscard]] SpeedSettings new_speed_settings(const settings::Settings& settings);

// A limit as typed, in KBytes per second: an optional "+" and decimal digits only; anything else
// (empty, a sign alone, another character, more than 64 bits) and 0 give 1, values above
// 9,999,999 give 9,999,999. Pure.
[[nodiscard]] std::uint64_t limit_from_text(std::string_view text);

// OK: the five values go into the settings, every running download gets its limit again (its own
// when it has one, else the limiter's while it is on) and the list is saved.
void apply_speed_settings(App& app, const SpeedSettings& confirmed);

}  // namespace app
