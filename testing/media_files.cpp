/*
 * Makes media by running ffmpeg on its built-in test sources, so no sample files are needed, and
 * reads results back through ffprobe or a folder listing. The functions that make media share one
 * helper, which turns a failed run into an exception; the two that read give back an empty list
 * instead.
 */
#include "testing/media_files.h"

#include "testing/child_process.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace fixture {
namespace {

// The shared options go in front and the output path last, as ffmpeg applies options to the file
// that follows them. -y overwrites an existing file instead of refusing it.
void make(const std::filesystem::path& path, std::vector<std::string> args) {
  args.insert(args.begin(), {"/usr/bin/ffmpeg", "-nostdin", "-loglevel", "error", "-y"});
  args.push_back(path.string());
  if (const auto ran = run_child_for_output(std::move(args)); ran.status != 0)
    throw std::runtime_error("ffmpeg couldn't make " + path.string() + ": " + ran.output);
}

}  // namespace

void make_clip(const std::filesystem::path& path, int seconds) {
  const std::string d = std::to_string(seconds);
  make(path, {"-f", "lavfi", "-i", "testsrc=duration=" + d + ":size=160x120:rate=10", "-f", "lavfi", "-i",
              "sine=duration=" + d, "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac", "-shortest"});
}

void make_hls(const std::filesystem::path& folder, int seconds) {
  std::filesystem::create_directories(folder);
  const std::string d = std::to_string(seconds);
  // HLS pieces can be cut only at key frames: -g 10 at 10 frames a second puts one at least every
  // second, to match -hls_time 1. Three seconds are 30 frames, with key frames at 0, 10 and 20.
  make(folder / "index.m3u8", {"-f", "lavfi", "-i", "testsrc=duration=" + d + ":size=160x120:rate=10", "-f", "lavfi",
                               "-i", "sine=duration=" + d, "-c:v", "libx264", "-preset", "ultrafast", "-g", "10",
                               "-c:a", "aac", "-shortest", "-f", "hls", "-hls_time", "1", "-hls_playlist_type", "vod"});
}

void make_image(const std::filesystem::path& path) {
  // The source has no duration and would run for ever; -frames:v 1 ends it after one picture.
  make(path, {"-f", "lavfi", "-i", "testsrc=size=64x64", "-frames:v", "1"});
}

std::vector<std::string> stream_codecs(const std::filesystem::path& path) {
  std::vector<std::string> codecs;
  // csv=p=0 leaves out the section name, so each line is a bare codec name.
  const auto ran = run_child_for_output(
      {"/usr/bin/ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", path.string()});
  if (ran.status != 0) return codecs;
  std::istringstream lines(ran.output);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) codecs.push_back(line);
  }
  return codecs;
}

std::vector<std::string> folder_names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // With the error code nothing is thrown for a missing folder: the loop doesn't start and the
  // list is empty.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  // Directory order is unspecified; sorting lets a test compare the whole list.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace fixture
