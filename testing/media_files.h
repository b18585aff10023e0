#pragma once
// Media for the video and gallery tests, made by ffmpeg in the test: short test-pattern clips with
// a tone, small PNG images; and what ffprobe reads back from a file.

#include <filesystem>
#include <string>
#include <vector>

namespace fixture {

// An MP4 (H.264 and AAC) test pattern of `seconds`, 160x120. Throws std::runtime_error with
// ffmpeg's words when it fails.
void make_clip(const std::filesystem::path& path, int seconds);
// The same pattern as an HLS stream: `folder`/index.m3u8 and its MPEG-TS pieces of a second each.
void make_hls(const std::filesystem::path& folder, int seconds);
// A 64x64 PNG of a test pattern; throws like make_clip.
void make_image(const std::filesystem::path& path);
// The codec names of the file's streams in order ("h264", "aac"); empty when ffprobe can't read it.
[[nodiscard]] std::vector<std::string> stream_codecs(const std::filesystem::path& path);
// Every entry of the folder (names), sorted.
[[nodiscard]] std::vector<std::string> folder_names(const std::filesystem::path& folder);

}  // namespace fixture
