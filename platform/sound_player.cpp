#include "platform/sound_player.h"

#include <SDL.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <numbers>
#include <string>
#include <thread>
#include <utility>

namespace sound {
namespace {

constexpr int kChimeRate = 44100;

// Each play takes the next number; a worker whose number is no longer the newest stops early.
std::atomic<std::uint64_t> g_newest{0};

bool audio_started() {
  static const bool started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  return started;
}

// Plays `bytes` in `format` on a fresh output and waits until they have played (or a newer
// sound asked to play).
void play_buffer(const SDL_AudioSpec& format, const std::uint8_t* bytes, std::uint32_t length, std::uint64_t mine) {
  SDL_AudioSpec want = format;
  want.callback = nullptr;
  want.userdata = nullptr;
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (device == 0) return;
  if (SDL_QueueAudio(device, bytes, length) == 0) {
    SDL_PauseAudioDevice(device, 0);
    const auto started = std::chrono::steady_clock::now();
    // No sound is longer than a few minutes: the output is closed after ten whatever it reports.
    while (SDL_GetQueuedAudioSize(device) > 0 && g_newest.load() == mine &&
           std::chrono::steady_clock::now() - started < std::chrono::minutes(10))
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // What the output holds beyond the queue still plays out.
    if (g_newest.load() == mine) std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  SDL_CloseAudioDevice(device);
}

template <class Work>
void on_worker(Work work) {
  if (!audio_started()) return;
  const std::uint64_t mine = ++g_newest;
  std::thread([work = std::move(work), mine] {
    pthread_setname_np(pthread_self(), "sound");
    work(mine);
  }).detach();
}

}  // namespace

std::vector<std::int16_t> chime_samples(int rate) {
  constexpr double kNote = 0.09, kFade = 0.012, kLoudness = 0.25 * 32767;
  const auto per_note = static_cast<std::size_t>(kNote * rate);
  std::vector<std::int16_t> out;
  out.reserve(per_note * 2);
  for (const double frequency : {880.0, 1320.0}) {
    for (std::size_t i = 0; i < per_note; ++i) {
      const double t = static_cast<double>(i) / rate;
      const double envelope = std::min({1.0, t / kFade, (kNote - t) / kFade});
      out.push_back(static_cast<std::int16_t>(
          std::lround(kLoudness * std::max(0.0, envelope) * std::sin(2 * std::numbers::pi * frequency * t))));
    }
  }
  return out;
}

void play_file(const std::filesystem::path& path) {
  on_worker([file = path.string()](std::uint64_t mine) {
    SDL_AudioSpec format{};
    std::uint8_t* bytes = nullptr;
    std::uint32_t length = 0;
    if (SDL_LoadWAV(file.c_str(), &format, &bytes, &length) == nullptr) return;
    play_buffer(format, bytes, length, mine);
    SDL_FreeWAV(bytes);
  });
}

void play_chime() {
  on_worker([](std::uint64_t mine) {
    const std::vector<std::int16_t> samples = chime_samples(kChimeRate);
    SDL_AudioSpec format{};
    format.freq = kChimeRate;
    format.format = AUDIO_S16SYS;
    format.channels = 1;
    format.samples = 1024;
    play_buffer(format, reinterpret_cast<const std::uint8_t*>(samples.data()),
                static_cast<std::uint32_t>(samples.size() * sizeof(std::int16_t)), mine);
  });
}

}  // namespace sound
