#pragma once
// Sounds played once through SDL's audio output: a wave file the user chose, or the program's own
// short chime. Playing returns at once; a worker thread named "sound" reads the file, opens the
// default output in the sound's own format, queues the samples and closes the output when they
// have played. A new sound cuts the one still playing. A file that can't be read, or a computer
// with no audio output, plays nothing and reports nothing.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace sound {

// The wave file at `path`, once. UI thread (it starts SDL's audio the first time).
void play_file(const std::filesystem::path& path);

// The built-in chime, once. UI thread.
void play_chime();

// The chime: two soft notes (880 Hz then 1320 Hz, 90 ms each with a fade in and out), 16-bit
// signed mono samples at `rate` per second. Pure.
[[nodiscard]] std::vector<std::int16_t> chime_samples(int rate);

}  // namespace sound
