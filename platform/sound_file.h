#pragma once
// Playing a sound file for a download or queue event: a WAV file played once through the session's
// audio output, without waiting for it. A file that is missing or can't be read, or no audio
// output at all, plays nothing and is not reported. In the off-screen test mode (VORQ_OFFSCREEN=1)
// nothing is played.
#include <filesystem>

namespace platform {

// Returns at once; the sound plays on a thread of its own, one sound after the other.
void play_sound_file(const std::filesystem::path& file);

}  // namespace platform
