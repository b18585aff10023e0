// The event sounds: what each event plays by its entry of the sounds setting, and a queue that
// starts and is stopped heard through SDL's disk output (its file, then the chime of an entry
// ticked without one).
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/jobs/jobs.h"
#include "app/queues/queue_marks.h"
#include "app/sounds/event_sounds.h"
#include "platform/sound_player.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using app::EventSound;
using app::SoundEvent;

// The tick decides before the path counts: slot 1 names a file but is unticked, so its event gives
// the default EventSound, as slot 3 does with neither. A ticked slot without a path gives the
// chime.
TEST(EventSounds, ATickedEventPlaysItsFileOrTheChime) {
  settings::Settings s;
  s.sounds = {settings::SoundSlot{true, "/s/done.wav"}, settings::SoundSlot{false, "/s/failed.wav"},
              settings::SoundSlot{true, ""}, settings::SoundSlot{false, ""}};
  const struct {
    SoundEvent event;
    EventSound sound;
  } kCases[] = {
      {SoundEvent::download_complete, {EventSound::Kind::file, "/s/done.wav"}},
      {SoundEvent::download_failed, {}},
      {SoundEvent::queue_started, {EventSound::Kind::chime, {}}},
      {SoundEvent::queue_stopped, {}},
  };
  for (const auto& c : kCases) EXPECT_EQ(app::event_sound(s, c.event), c.sound) << static_cast<int>(c.event);
}

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Reads the whole file anew on each pass, since the wanted bytes may arrive over several writes. A
// file that does not exist yet reads as empty, so the wait can begin before the first sound is
// written.
bool heard(const fs::path& output, const std::string& wanted) {
  const auto until = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < until) {
    if (read_bytes(output).find(wanted) != std::string::npos) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

TEST(EventSounds, AQueueStartedAndStoppedIsHeard) {
  const fs::path dir = fs::temp_directory_path() / ("zd-event-sounds-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path output = dir / "heard.raw";
  // Both are set before the app plays anything, because SDL picks its audio driver when its audio
  // starts.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
  // A 16-bit mono wave file at 8000 samples per second.
  std::vector<std::int16_t> samples(3000);
  // Runs from -12000 to 2999 * 9 - 12000 = 14991, inside 16 bits, and repeats no value, so silence
  // cannot pass for it.
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(i * 9 - 12000);
  std::string wave = "RIFF";
  // Appends the low bytes of v, lowest first, as the wave format wants: put(8000, 4) adds 40 1F 00
  // 00.
  const auto put = [&wave](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) wave.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  // The RIFF size counts what follows it: 4 bytes of WAVE, 24 of the fmt chunk, 8 of the data
  // header and 3000 * 2 = 6000 of samples.
  put(36 + 6000, 4);
  wave += "WAVEfmt ";
  for (const auto& [v, n] : {std::pair{16u, 4}, {1u, 2}, {1u, 2}, {8000u, 4}, {16000u, 4}, {2u, 2}, {16u, 2}}) put(v, n);
  wave += "data";
  put(6000, 4);
  const std::string pcm(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
  wave += pcm;
  // The unnamed stream closes at the end of this statement, so the file is complete before the
  // queue starts.
  std::ofstream(dir / "start.wav", std::ios::binary) << wave;

  auto made = app::create_app(app::AppStart{});
  made->headless = true;
  made->settings.sounds[2] = {true, (dir / "start.wav").string()};
  made->settings.sounds[3] = {true, ""};
  store::Item failing;
  failing.id = made->next_id++;
  failing.url = *url::Url::parse("http://127.0.0.1:9/f");
  failing.status = store::DownloadStatus::error;  // keeps failing: the queue stays running
  made->items.push_back(app::ListEntry{.item = failing});
  made->queues[0].items.push_back(failing.id);

  app::start_queue(*made, 0);
  ASSERT_TRUE(app::queue_running(*made, 0));
  EXPECT_TRUE(heard(output, pcm));
  // With the old file gone, a match below can come only from a file made here afterwards.
  fs::remove(output);
  app::stop_queue(*made, 0);
  const std::vector<std::int16_t> chime = sound::chime_samples(44100);
  EXPECT_TRUE(heard(output, std::string(reinterpret_cast<const char*>(chime.data()), chime.size() * 2)));
  fs::remove_all(dir);
}

}  // namespace
