// Sounds through SDL's disk output (SDL_AUDIODRIVER=disk writes what would be heard to a file): a
// wave file and the chime reach the output sample for sample, an Ogg Vorbis file made by an encoder
// on the machine is heard whole, a file that is neither (or a broken one) plays nothing and its
// caller is told; surround channels put in SDL's order; the chime's own shape.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/internal/surround_order.h"
#include "platform/run_program.h"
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
  // A file that is no sound opens no output; its caller gets a text naming it.
  const fs::path broken = dir_ / "broken.wav";
  std::ofstream(broken) << "not a wave";
  for (const fs::path& file : {broken, dir_ / "missing.wav"}) {
    const auto played = sound::play_file(file);
    ASSERT_FALSE(played) << file;
    EXPECT_NE(played.error().find(file.string()), std::string::npos) << played.error();
  }

  std::vector<std::int16_t> ramp(4000);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::int16_t>(i * 7 - 9000);
  const fs::path file = dir_ / "ramp.wav";
  std::ofstream(file, std::ios::binary) << wave(ramp);
  ASSERT_TRUE(sound::play_file(file));
  EXPECT_TRUE(output_holds(heard, bytes_of(ramp)));

  const std::vector<std::int16_t> chime = sound::chime_samples(44100);
  fs::remove(heard);
  sound::play_chime();
  EXPECT_TRUE(output_holds(heard, bytes_of(chime)));
}

std::vector<std::int16_t> samples_of(const std::string& bytes) {
  std::vector<std::int16_t> out(bytes.size() / 2);
  std::memcpy(out.data(), bytes.data(), out.size() * 2);
  return out;
}

// An Ogg Vorbis file of half a second of a 440 Hz tone, 22050 mono samples per second, from
// whichever encoder the machine has; empty when it has none.
fs::path encoded_tone(const fs::path& dir) {
  const fs::path out = dir / "tone.ogg";
  const fs::path wav = dir / "tone-source.wav";
  const auto limit = std::chrono::seconds(60);
  if (platform::run_and_wait({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                              "sine=frequency=440:sample_rate=22050:duration=0.5", "-ac", "1", "-c:a", "libvorbis",
                              out.string()},
                             limit))
    return out;
  std::vector<std::int16_t> tone(11025);
  for (std::size_t i = 0; i < tone.size(); ++i)
    tone[i] = static_cast<std::int16_t>(4000 * std::sin(2 * 3.14159265358979 * 440 * static_cast<double>(i) / 22050));
  std::string header = wave(tone);
  // wave() writes 8000 samples per second: this tone is at 22050.
  header.replace(24, 4, std::string{char(0x22), char(0x56), 0, 0});
  header.replace(28, 4, std::string{char(0x44), char(0xAC), 0, 0});
  std::ofstream(wav, std::ios::binary) << header;
  if (platform::run_and_wait({"oggenc", "-Q", "-o", out.string(), wav.string()}, limit)) return out;
  return {};
}

TEST_F(SoundPlayer, AnOggVorbisFileIsHeardWholeAndABrokenOneIsRefused) {
  const fs::path tone = encoded_tone(dir_);
  if (tone.empty()) GTEST_SKIP() << "neither ffmpeg (with libvorbis) nor oggenc is installed: no Ogg file to play";

  // Broken Ogg files: garbage after the stream's mark, and the encoded file cut inside its headers.
  const std::string whole = read_all(tone);
  const fs::path garbage = dir_ / "garbage.ogg", cut = dir_ / "cut.ogg", text = dir_ / "text.ogg";
  std::ofstream(garbage, std::ios::binary) << "OggS" << std::string(400, 'x');
  std::ofstream(cut, std::ios::binary) << whole.substr(0, 80);
  std::ofstream(text, std::ios::binary) << "just some words, no sound";
  for (const fs::path& file : {garbage, cut, text}) {
    const auto played = sound::play_file(file);
    ASSERT_FALSE(played) << file;
    EXPECT_NE(played.error().find(file.string()), std::string::npos) << played.error();
  }

  const fs::path heard = dir_ / "heard-ogg.raw";
  setenv("SDL_DISKAUDIOFILE", heard.c_str(), 1);
  ASSERT_TRUE(sound::play_file(tone));
  constexpr std::size_t kRate = 22050, kLength = kRate / 2;
  constexpr int kLoud = 1000;
  const auto loud = [](std::int16_t v) { return std::abs(v) > kLoud; };
  // The output is written a buffer at a time as it would be heard, the last one filled out with
  // silence: wait until there is a little more than the tone's length after its first loud sample.
  std::vector<std::int16_t> out;
  std::size_t first = 0;
  const auto until = std::chrono::steady_clock::now() + 60s;
  for (;;) {
    out = samples_of(read_all(heard));
    first = static_cast<std::size_t>(std::ranges::find_if(out, loud) - out.begin());
    if (first < out.size() && out.size() >= first + kLength + kRate / 100) break;
    ASSERT_LT(std::chrono::steady_clock::now(), until) << "heard " << out.size() << " samples";
    std::this_thread::sleep_for(20ms);
  }
  const auto last = static_cast<std::size_t>(out.rend() - std::ranges::find_if(out.rbegin(), out.rend(), loud));
  // Half a second of tone, give or take a few milliseconds at its fading edges, and nothing loud
  // after it.
  EXPECT_NEAR(static_cast<double>(last - first), static_cast<double>(kLength), kRate * 0.01);
  const auto loudest = std::ranges::max(out, {}, [](std::int16_t v) { return std::abs(v); });
  EXPECT_GT(std::abs(loudest), 3000);
  setenv("SDL_DISKAUDIOFILE", (dir_ / "heard.raw").c_str(), 1);
}

TEST(SurroundOrder, VorbisChannelsTakeTheirPlacesInSdlsOrder) {
  // One frame whose samples say which Vorbis channel they are (1-based), and the frame SDL gets.
  const struct {
    int channels;
    std::vector<std::int16_t> sdl;
  } kCases[] = {
      {1, {1}},
      {2, {1, 2}},
      {3, {1, 3, 2, 0, 0, 0}},        // L C R: no centre in SDL's three channels, so 5.1
      {4, {1, 2, 3, 4}},
      {5, {1, 3, 2, 0, 4, 5}},        // FL C FR RL RR as 5.1 without its low-frequency channel
      {6, {1, 3, 2, 6, 4, 5}},        // FL C FR RL RR LFE
      {7, {1, 3, 2, 7, 6, 4, 5}},     // FL C FR SL SR RC LFE
      {8, {1, 3, 2, 8, 6, 7, 4, 5}},  // FL C FR SL SR RL RR LFE
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.channels);
    std::vector<std::int16_t> two_frames;
    for (int frame = 0; frame < 2; ++frame)
      for (int i = 1; i <= c.channels; ++i) two_frames.push_back(static_cast<std::int16_t>(i + 10 * frame));
    std::vector<std::int16_t> wanted = c.sdl;
    for (const std::int16_t v : c.sdl) wanted.push_back(v == 0 ? std::int16_t{0} : static_cast<std::int16_t>(v + 10));
    EXPECT_EQ(sound::sdl_channel_count(c.channels), static_cast<int>(c.sdl.size()));
    EXPECT_EQ(sound::in_sdl_order(two_frames, c.channels), wanted);
  }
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
