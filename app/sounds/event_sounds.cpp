#include "app/sounds/event_sounds.h"

#include "process/process_values.h"
#include "core/log.h"
#include "platform/sound_player.h"

namespace app {

EventSound event_sound(const settings::Settings& s, SoundEvent event) {
  const settings::SoundSlot& slot = s.sounds[static_cast<std::size_t>(event)];
  if (!slot.on) return {};
  if (slot.file.empty()) return {.kind = EventSound::Kind::chime};
  return {.kind = EventSound::Kind::file, .file = slot.file};
}

void play_event_sound(const settings::Settings& s, SoundEvent event) {
  if (process::offscreen()) return;
  const EventSound sound = event_sound(s, event);
  if (sound.kind == EventSound::Kind::file) {
    // The event still happened: a sound that can't be played is only noted in the log.
    if (auto played = sound::play_file(sound.file); !played)
      logging::get("zarodownload::app").warn("event sound: {}", played.error());
  }
  if (sound.kind == EventSound::Kind::chime) sound::play_chime();
}

}  // namespace app
