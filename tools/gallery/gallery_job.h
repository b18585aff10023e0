#pragma once
// An image gallery downloaded by gallery-dl into one folder: the run's output becomes counts,
// bytes, speed and the file list in the shared job status the video jobs use too; a stop ends
// gallery-dl and keeps the status Stopped. Also: whether gallery-dl reads an address at all, and
// the folder name made from an address.

#include "tools/process/tool_commands.h"
#include "tools/process/tool_error.h"
#include "tools/registry/tool_kind.h"
#include "tools/video/job_status.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace url {
class Url;
}

namespace gallery {

inline constexpr std::size_t kMaxFilesRecorded = 100000;

struct GalleryOptions {
  std::optional<std::uint64_t> limit{};  // files; none or 0: all
  std::optional<std::uint64_t> rate{};   // bytes per second; none or 0: no limit
};

struct GalleryCounts {
  std::uint64_t saved = 0;
  std::uint64_t already_there = 0;
};

struct GalleryShared;

// Dropping the last copy of a job does not stop it; the App and the command stop it themselves.
struct GalleryJob {
  std::shared_ptr<GalleryShared> shared;
  std::shared_ptr<video::JobEnd> end;
};

[[nodiscard]] std::expected<GalleryJob, proc::ToolError> run_gallery_dl(const tools::Installed& gallery_dl,
                                                                        const std::string& address,
                                                                        const std::filesystem::path& folder,
                                                                        const GalleryOptions& options,
                                                                        const proc::PageRequest& request = {});
// Log, state, bytes and speed (and the saved files) as a video job's status.
[[nodiscard]] video::JobStatus snapshot(const GalleryJob& job);
[[nodiscard]] GalleryCounts counts(const GalleryJob& job);
void stop_gallery_job(const GalleryJob& job);
[[nodiscard]] bool wait_gallery_job(const GalleryJob& job, std::chrono::milliseconds limit);

// Yes or no, or the error when gallery-dl could not answer.
[[nodiscard]] std::expected<bool, proc::ToolError> supports_address(const tools::Installed& gallery_dl,
                                                                    const std::string& address);
// "host - last segment" ("www." dropped, '_' as spaces), made safe as a file name.
[[nodiscard]] std::string folder_name_for(const url::Url& address);
// {takes "--no-input", takes "--user-agent"}.
[[nodiscard]] std::pair<bool, bool> version_features(std::string_view version);
[[nodiscard]] std::string default_user_agent();

}  // namespace gallery
