#pragma once
// The sounds the user chose for download and queue events (the `sounds` setting, in this order),
// played when the event happens and the event's sound is ticked. UI thread.
#include <cstdint>

#include "app/app.h"

namespace app {

enum class SoundEvent : std::uint8_t { download_complete, download_failed, queue_started, queue_stopped };

void play_event_sound(const App& app, SoundEvent event);

}  // namespace app
