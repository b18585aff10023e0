#include "app/sounds/event_sounds.h"

#include "app/settings/process_values.h"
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
  if (sound.kind == EventSound::Kind::file) sound::play_file(sound.file);
  if (sound.kind == EventSound::Kind::chime) sound::play_chime();
}

}  // namespace app
