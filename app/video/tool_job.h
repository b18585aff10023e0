#pragma once
// The video and gallery downloads of the App: their jobs run yt-dlp or gallery-dl (tools/), and
// the App reads them like engine downloads, through a progress copy made from the job's status.
// UI thread.

#include <filesystem>
#include <vector>

#include "texts/subtitle_texts.h"
#include "engine/download.h"

namespace video {
struct JobStatus;
}

namespace app {

struct App;
struct ListEntry;

// What a finished video or gallery job left behind: every file it wrote (the video with the
// subtitle files beside it, or each file a gallery saved) and, for a video, the subtitles that
// failed or came in an unexpected way.
struct ToolResult {
  std::vector<std::filesystem::path> files{};
  std::vector<video::SubtitleOutcome> subtitles{};
};

// A running video or gallery job as the App's job slot holds it.
class ToolJob {
 public:
  virtual ~ToolJob() = default;
  // The job's status as an engine progress copy: bytes, estimated size, the final file (video),
  // its messages and its end.
  [[nodiscard]] virtual download::DownloadProgress snapshot() const = 0;
  // What the job left; complete once the snapshot says the job finished.
  [[nodiscard]] virtual ToolResult result() const = 0;
  // Asks the job to stop and returns at once.
  virtual void stop() const = 0;
};

// The video or gallery branch of start_download: the entry has a video or a gallery part.
void start_tool_download(App& app, ListEntry& entry, bool open_window);

// Running as Downloading, Done as Complete (with the file when `with_path`), Failed with its text,
// Stopped; each log line a message numbered from 1; with a known size, one segment [0, bytes) of
// [0, size) (the bytes capped at the size).
[[nodiscard]] download::DownloadProgress progress_from_status(const video::JobStatus& status, bool with_path);
// The files and subtitle outcomes of a finished job (nothing while it runs, or after it failed or
// stopped). `with_path`: the job's final path is a file of its own (a video), not a folder.
[[nodiscard]] ToolResult result_from_status(const video::JobStatus& status, bool with_path);

}  // namespace app
