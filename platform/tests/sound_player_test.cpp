// Sounds through SDL's disk output (SDL_AUDIODRIVER=disk writes what would be heard to a file): a
// wave file and the chime reach the output sample for sample, a file that is no wave plays
// nothing; the chime's own shape.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound_player.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void put16(std::string& out, std::uint16_t v) { out.append({char(v & 0xFF), char(v >> 8)}); }
void put32(std::string& out, std::uint32_t v) {
  put16(out, std::uint16_t(v & 0xFFFF));
  put16(out, std::uint16_t(v >> 16));
}

// A 16-bit mono wave file at 8000 samples per second.
std::string wave(const std::vector<std::int16_t>& samples) {
  const auto data = static_cast<std::uint32_t>(samples.size() * 2);
  std::string out = "RIFF";
  put32(out, 36 + data);
  out += "WAVEfmt ";
  put32(out, 16);
  put16(out, 1);
  put16(out, 1);
  put32(out, 8000);
  put32(out, 16000);
  put16(out, 2);
  put16(out, 16);
  out += "data";
  put32(out, data);
  for (const std::int16_t s : samples) put16(out, static_cast<std::uint16_t>(s));
  return out;
}

std::string bytes_of(const std::vector<std::int16_t>& samples) {
  return {reinterpret_cast<const char*>(samples.data()), samples.size() * 2};
}

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

bool output_holds(const fs::path& output, const std::string& wanted) {
  const auto until = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < until) {
    if (read_all(output).find(wanted) != std::string::npos) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

class SoundPlayer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("zd-sound-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (dir_ / "heard.raw").c_str(), 1);
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }
  static inline fs::path dir_;
};

TEST_F(SoundPlayer, AWaveFileAndTheChimeReachTheOutput) {
  const fs::path heard = dir_ / "heard.raw";
  // A file that is no wave opens no output.
  const fs::path broken = dir_ / "broken.wav";
  std::ofstream(broken) << "not a wave";
  sound::play_file(broken);
  sound::play_file(dir_ / "missing.wav");

  std::vector<std::int16_t> ramp(4000);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::int16_t>(i * 7 - 9000);
  const fs::path file = dir_ / "ramp.wav";
  std::ofstream(file, std::ios::binary) << wave(ramp);
  sound::play_file(file);
  EXPECT_TRUE(output_holds(heard, bytes_of(ramp)));

  const std::vector<std::int16_t> chime = sound::chime_samples(44100);
  fs::remove(heard);
  sound::play_chime();
  EXPECT_TRUE(output_holds(heard, bytes_of(chime)));
}

TEST(Chime, TwoNotesThatFadeInAndOut) {
  for (const int rate : {8000, 44100, 48000}) {
    SCOPED_TRACE(rate);
    const std::vector<std::int16_t> s = sound::chime_samples(rate);
    const auto note = static_cast<std::size_t>(0.09 * rate);
    ASSERT_EQ(s.size(), 2 * note);
    EXPECT_EQ(s.front(), 0);
    EXPECT_LE(std::abs(s[note - 1]), 200);  // faded out before the second note
    EXPECT_LE(std::abs(s.back()), 200);
    const auto loudest = std::ranges::max(s, {}, [](std::int16_t v) { return std::abs(v); });
    EXPECT_GT(std::abs(loudest), 6000);
    EXPECT_LE(std::abs(loudest), 8192);
  }
}

}  // namespace
