#pragma once
// Small WAV files for the tests of event sounds, and waiting for their samples to come out of
// SDL's disk audio output (SDL_AUDIODRIVER=disk, SDL_DISKAUDIOFILE).
#include <chrono>
#include <filesystem>
#include <string>

namespace fixture {

// `count` 16-bit samples of a pattern that silence never matches, told apart by `seed`.
[[nodiscard]] std::string pcm_pattern(int count, int seed);
// 16-bit mono PCM at 22050 Hz.
void write_wave_file(const std::filesystem::path& file, const std::string& pcm);
// Whether `pcm` appears in `output` before the deadline.
[[nodiscard]] bool wait_for_samples(const std::filesystem::path& output, const std::string& pcm,
                                    std::chrono::milliseconds wait = std::chrono::seconds(30));

}  // namespace fixture
