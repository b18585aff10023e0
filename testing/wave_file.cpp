/*
 * Builds 16-bit sample patterns, wraps them in a WAV header and polls a file for the same bytes.
 * The string from pcm_pattern can go both to write_wave_file and to wait_for_samples, which finds
 * it only if playback leaves the samples unconverted.
 */
#include "testing/wave_file.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <thread>

namespace fixture {
namespace {

void put16(std::string& out, std::uint32_t v) { out.append({char(v & 0xFF), char((v >> 8) & 0xFF)}); }
void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

std::string read_all(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

std::string pcm_pattern(int count, int seed) {
  std::string pcm;
  // With seed 1 the samples start 8919, 8956, 8993; put16 keeps the low 16 bits of a larger sum.
  for (int i = 0; i < count; ++i) put16(pcm, static_cast<std::uint32_t>(1000 + seed * 7919 + (i * 37) % 20000));
  return pcm;
}

void write_wave_file(const std::filesystem::path& file, const std::string& pcm) {
  const auto size = static_cast<std::uint32_t>(pcm.size());
  std::string out = "RIFF";
  // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of format chunk, 8 of data header,
  // then the samples.
  put32(out, 36 + size);
  out += "WAVEfmt ";
  put32(out, 16);
  put16(out, 1);  // PCM
  put16(out, 1);  // mono
  put32(out, 22050);
  put32(out, 44100);
  put16(out, 2);
  put16(out, 16);
  out += "data";
  put32(out, size);
  out += pcm;
  std::ofstream(file, std::ios::binary) << out;
}

bool wait_for_samples(const std::filesystem::path& output, const std::string& pcm, std::chrono::milliseconds wait) {
  const auto until = std::chrono::steady_clock::now() + wait;
  while (read_all(output).find(pcm) == std::string::npos) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace fixture
