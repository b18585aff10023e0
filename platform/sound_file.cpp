#include "platform/sound_file.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

namespace platform {
namespace {

bool offscreen() {
  const char* value = std::getenv("VORQ_OFFSCREEN");
  return value != nullptr && std::string_view(value) == "1";
}

// The audio part of SDL, started once for the process on the first sound.
bool audio_ready() {
  static const bool ready = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  return ready;
}

void play_now(const std::filesystem::path& file) {
  // One sound at a time: a second event waits for the first to end.
  static std::mutex playing;
  const std::lock_guard lock(playing);
  SDL_AudioSpec spec{};
  Uint8* samples = nullptr;
  Uint32 length = 0;
  if (SDL_LoadWAV(file.c_str(), &spec, &samples, &length) == nullptr) return;
  if (const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &spec, nullptr, 0); device != 0) {
    if (SDL_QueueAudio(device, samples, length) == 0) {
      SDL_PauseAudioDevice(device, 0);
      // The device takes the queued samples at the pace it plays them.
      while (SDL_GetQueuedAudioSize(device) > 0 && SDL_GetAudioDeviceStatus(device) == SDL_AUDIO_PLAYING) SDL_Delay(10);
      // What it took last is still being played out of its own buffer.
      SDL_Delay(static_cast<Uint32>(1000ull * spec.samples / std::max(spec.freq, 1)) + 20);
    }
    SDL_CloseAudioDevice(device);
  }
  SDL_FreeWAV(samples);
}

}  // namespace

void play_sound_file(const std::filesystem::path& file) {
  if (offscreen() || file.empty() || !audio_ready()) return;
  try {
    std::thread([file] { play_now(file); }).detach();
  } catch (const std::system_error&) {
    // No thread: the sound is left out, like one that can't be played.
  }
}

}  // namespace platform
