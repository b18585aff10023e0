#include "app/sounds/event_sounds.h"

#include "platform/sound_file.h"

namespace app {

void play_event_sound(const App& app, SoundEvent event) {
  const auto index = static_cast<std::size_t>(event);
  if (index >= app.settings.sounds.size()) return;
  const settings::SoundSlot& slot = app.settings.sounds[index];
  if (slot.on && !slot.file.empty()) platform::play_sound_file(slot.file);
}

}  // namespace app
