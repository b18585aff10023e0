#pragma once
// Sounds played once through SDL's audio output: a wave or Ogg Vorbis file the user chose, or the
// program's own short chime. Playing returns at once; a worker thread named "sound" decodes the
// file, opens the default output, converts the samples to the output's format when it took another
// one, queues them and closes the output when they have played. A new sound cuts the one still
// playing. A computer with no audio output plays nothing and reports nothing.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace sound {

// The wave or Ogg Vorbis file at `path`, once. A file that is missing, neither kind, or broken
// plays nothing and gives a text naming it. UI thread (it starts SDL's audio the first time).
[[nodiscard]] std::expected<void, std::string> play_file(const std::filesystem::path& path);

// The built-in chime, once. UI thread.
void play_chime();

// The chime: two soft notes (880 Hz then 1320 Hz, 90 ms each with a fade in and out), 16-bit
// signed mono samples at `rate` per second. Pure.
[[nodiscard]] std::vector<std::int16_t> chime_samples(int rate);

}  // namespace sound
