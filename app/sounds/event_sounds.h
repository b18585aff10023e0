#pragma once
// The sounds of the four events the Sounds page names: a ticked event plays its wave file once,
// or the program's own chime when no file was chosen; an event left unticked plays nothing, and
// nothing plays in the off-screen test mode. UI thread (the logic step).
#include <cstdint>
#include <filesystem>

#include "settings/settings.h"

namespace app {

// In the order of the `sounds` setting.
enum class SoundEvent : std::uint8_t { download_complete, download_failed, queue_started, queue_stopped };

struct EventSound {
  enum class Kind : std::uint8_t { none, file, chime };
  Kind kind = Kind::none;
  std::filesystem::path file{};
  bool operator==(const EventSound&) const = default;
};

// What the event plays by the settings. Pure.
[[nodiscard]] EventSound event_sound(const settings::Settings& s, SoundEvent event);

void play_event_sound(const settings::Settings& s, SoundEvent event);

}  // namespace app
