/*
 * Builds the small media files tests work on and reads results back from disk. The two makers
 * share one helper that throws when ffmpeg fails, so a broken fixture stops the test at once. The
 * two readers do not throw on a failed probe or an unreadable folder: they return what they have,
 * which may be an empty list, and the test's own comparison then fails.
 */
#include "tools/tests/media_fixtures.h"

#include "tools/process/tool_process.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace media_fixture {
namespace {

std::string run(const std::string& program, std::vector<std::string> args) {
  proc::Command command{.program = program, .args = std::move(args)};
  auto out = proc::run_captured(command, program, std::chrono::seconds(60));
  if (!out) throw std::runtime_error(program + ": " + proc::describe(out.error()));
  return *out;
}

}  // namespace

// Both inputs are generated by ffmpeg itself, so no source file is needed. Overwriting is on and
// stdin is off, so ffmpeg can't stop to ask a question.
void make_clip(const std::filesystem::path& path, int seconds) {
  const std::string d = std::to_string(seconds);
  run("/usr/bin/ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                          "testsrc=duration=" + d + ":size=160x120:rate=10", "-f", "lavfi", "-i",
                          "sine=duration=" + d, "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac", "-shortest",
                          path.string()});
}

void make_image(const std::filesystem::path& path) {
  run("/usr/bin/ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x64",
                          "-frames:v", "1", path.string()});
}

std::vector<std::string> stream_codecs(const std::filesystem::path& path) {
  proc::Command command{.program = "/usr/bin/ffprobe",
                        .args = {"-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", path.string()}};
  auto out = proc::run_captured(command, "ffprobe", std::chrono::seconds(30));
  std::vector<std::string> codecs;
  if (!out) return codecs;
  std::istringstream lines(*out);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) codecs.push_back(line);
  }
  return codecs;
}

std::vector<std::string> folder_names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  // Directory order is unspecified; sorting lets a test compare against a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace media_fixture
