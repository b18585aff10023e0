#include "platform/sound_player.h"

#include "platform/internal/sound_file.h"
#include "platform/internal/sound_library.h"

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
#include <vector>

namespace sound {
namespace {

constexpr int kChimeRate = 44100;

// Each play takes the next number; a worker whose number is no longer the newest stops early.
std::atomic<std::uint64_t> g_newest{0};

// SDL opened and its audio started, once; a computer without SDL plays nothing, as one without an
// audio output.
bool audio_started() {
  static const bool started = sdl_audio().has_value() && sdl_audio()->init_sub_system(SDL_INIT_AUDIO) == 0;
  return started;
}

bool same_format(const SDL_AudioSpec& a, const SDL_AudioSpec& b) {
  return a.freq == b.freq && a.format == b.format && a.channels == b.channels;
}

// `bytes` in `from` made into `to` through SDL's converter; empty when SDL can't convert them.
std::vector<std::uint8_t> converted(const SDL_AudioSpec& from, const SDL_AudioSpec& to, const std::uint8_t* bytes,
                                    std::uint32_t length) {
  const SdlAudio& sdl = *sdl_audio();
  SDL_AudioStream* stream = sdl.new_audio_stream(from.format, from.channels, from.freq, to.format, to.channels, to.freq);
  if (stream == nullptr) return {};
  std::vector<std::uint8_t> out;
  if (sdl.audio_stream_put(stream, bytes, static_cast<int>(length)) == 0 && sdl.audio_stream_flush(stream) == 0) {
    out.resize(static_cast<std::size_t>(sdl.audio_stream_available(stream)));
    const int got = sdl.audio_stream_get(stream, out.data(), static_cast<int>(out.size()));
    out.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  }
  sdl.free_audio_stream(stream);
  return out;
}

// Plays `bytes` in `format` on a fresh output and waits until they have played (or a newer
// sound asked to play). The output may take another rate, sample format or channel count; the
// samples are converted to it.
void play_buffer(const SDL_AudioSpec& format, const std::uint8_t* bytes, std::uint32_t length, std::uint64_t mine) {
  SDL_AudioSpec want = format;
  want.callback = nullptr;
  want.userdata = nullptr;
  SDL_AudioSpec have{};
  const SdlAudio& sdl = *sdl_audio();
  const SDL_AudioDeviceID device = sdl.open_audio_device(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_ANY_CHANGE);
  if (device == 0) return;
  std::vector<std::uint8_t> in_device_format;
  if (!same_format(want, have)) {
    in_device_format = converted(want, have, bytes, length);
    bytes = in_device_format.data();
    length = static_cast<std::uint32_t>(in_device_format.size());
  }
  if (length > 0 && sdl.queue_audio(device, bytes, length) == 0) {
    sdl.pause_audio_device(device, 0);
    const auto started = std::chrono::steady_clock::now();
    // No sound is longer than a few minutes: the output is closed after ten whatever it reports.
    while (sdl.get_queued_audio_size(device) > 0 && g_newest.load() == mine &&
           std::chrono::steady_clock::now() - started < std::chrono::minutes(10))
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // What the output holds beyond the queue still plays out.
    if (g_newest.load() == mine) std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  sdl.close_audio_device(device);
}

template <class Work>
void on_worker(Work work) {
  if (!audio_started()) return;
  const std::uint64_t mine = ++g_newest;
  std::thread([work = std::move(work), mine]() mutable {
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

std::expected<void, std::string> play_file(const std::filesystem::path& path) {
  std::expected<SoundFile, std::string> file = SoundFile::open(path);
  if (!file) return std::unexpected(std::move(file.error()));
  on_worker([file = std::move(*file)](std::uint64_t mine) mutable {
    const std::vector<std::uint8_t> samples = file.samples();
    play_buffer(file.format(), samples.data(), static_cast<std::uint32_t>(samples.size()), mine);
  });
  return {};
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
