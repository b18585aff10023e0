#pragma once
// The video and gallery downloads of the App: their jobs run yt-dlp or gallery-dl (tools/), and
// the App reads them like engine downloads, through a progress copy made from the job's status.
// UI thread.

#include "engine/download.h"

namespace video {
struct JobStatus;
}

namespace app {

struct App;
struct ListEntry;

// A running video or gallery job as the App's job slot holds it.
class ToolJob {
 public:
  virtual ~ToolJob() = default;
  // The job's status as an engine progress copy: bytes, estimated size, the final file (video),
  // its messages and its end.
  [[nodiscard]] virtual download::DownloadProgress snapshot() const = 0;
  // Asks the job to stop and returns at once.
  virtual void stop() const = 0;
};

// The video or gallery branch of start_download: the entry has a video or a gallery part.
void start_tool_download(App& app, ListEntry& entry, bool open_window);

// Running as Downloading, Done as Complete (with the file when `with_path`), Failed with its text,
// Stopped; each log line a message numbered from 1.
[[nodiscard]] download::DownloadProgress progress_from_status(const video::JobStatus& status, bool with_path);

}  // namespace app
