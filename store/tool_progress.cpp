/*
 * Turns a tool job's progress into an engine download's record: the plain fields are filled first,
 * then a visit of the job's state sets the stage and moves its text out of the by-value
 * `progress`.
 */
#include "store/tool_progress.h"

#include <algorithm>

namespace launch {

download::DownloadProgress tool_progress_as_download(ToolJobProgress progress, const ToolRequest& request) {
  download::DownloadProgress out;
  if (progress.size_known) {
    out.size = progress.size;
    // The clamp keeps the segment inside the size: 120 bytes done of 100 gives [0, 100), while
    // `downloaded` still says 120.
    out.segments.push_back(state::SavedSegment{0, std::min(progress.done, progress.size), progress.size});
  }
  out.downloaded = progress.done;
  out.address = request.address;
  out.path = request.path;
  if (!progress.peers.empty()) {
    out.server = server::ServerSnapshot{};
    out.server->address = progress.peers.front().ip;
  }
  std::visit(
      [&](auto& s) {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, ToolJobProgress::Running>) {
          out.stage = download::DownloadStage::Downloading;
        } else if constexpr (std::is_same_v<S, ToolJobProgress::Finished>) {
          out.stage = download::DownloadStage::Complete;
          out.messages.push_back(download::DownloadMessage{std::move(s.text), 1, std::chrono::system_clock::now()});
        } else if constexpr (std::is_same_v<S, ToolJobProgress::Failed>) {
          out.stage = download::DownloadStage::Failed;
          out.error_text = std::move(s.text);
        } else {
          // Reached by Stopped, and by any alternative added to the variant without a branch of
          // its own.
          out.stage = download::DownloadStage::Stopped;
        }
      },
      progress.state);
  return out;
}

}  // namespace launch
