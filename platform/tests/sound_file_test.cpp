// Event sounds through SDL's disk audio output: a WAV file's samples come out as they are, a file
// that can't be read plays nothing, and the off-screen test mode plays nothing at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/sound_file.h"
#include "testing/scoped_env.h"
#include "testing/temp_folder.h"
#include "testing/wave_file.h"

namespace {

namespace fs = std::filesystem;

TEST(SoundFile, TheSamplesReachTheAudioOutputOnlyOutsideTheTestMode) {
  fixture::TempFolder folder("sound-file");
  const std::string pcm = fixture::pcm_pattern(4410, 1);
  fixture::write_wave_file(folder.path() / "done.wav", pcm);
  std::ofstream(folder.path() / "broken.wav") << "not a wave file";
  fixture::ScopedEnv driver("SDL_AUDIODRIVER", "disk");
  fixture::ScopedEnv delay("SDL_DISKAUDIODELAY", "1");
  {
    fixture::ScopedEnv offscreen("VORQ_OFFSCREEN", "1");
    fixture::ScopedEnv out("SDL_DISKAUDIOFILE", (folder.path() / "offscreen.raw").string());
    platform::play_sound_file(folder.path() / "done.wav");
  }
  fixture::ScopedEnv offscreen("VORQ_OFFSCREEN", std::nullopt);
  fixture::ScopedEnv out("SDL_DISKAUDIOFILE", (folder.path() / "played.raw").string());
  platform::play_sound_file(folder.path() / "broken.wav");
  platform::play_sound_file(folder.path() / "missing.wav");
  platform::play_sound_file(folder.path() / "done.wav");
  EXPECT_TRUE(fixture::wait_for_samples(folder.path() / "played.raw", pcm)) << "the samples, unchanged, in the output";
  // Sounds play one after the other, so the one asked for in the test mode would have come first.
  EXPECT_FALSE(fs::exists(folder.path() / "offscreen.raw"));
}

}  // namespace
