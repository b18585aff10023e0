#pragma once
// Installing and updating yt-dlp, ffmpeg and gallery-dl. Each one returns, in this order: the
// program the user registered; the system's packaged program (registered on first use); the own
// copy when the newest release is not newer; else the newest release, downloaded through the
// engine, checked against its publisher's checksum list (signed by the publisher's pinned key for
// yt-dlp and gallery-dl; for ffmpeg the list and the release service's own digest must agree),
// unpacked into a folder named by its version and recorded in `current.json`. Nothing is made
// executable or run before it is verified. One install of a tool at a time, across processes.

#include "tools/install/sources.h"
#include "tools/registry/tool_kind.h"
#include "tools/update/tool_download.h"
#include "tools/update/update_error.h"

#include <asio/awaitable.hpp>

#include <expected>
#include <filesystem>
#include <string_view>

namespace rt {
class Runtime;
}
namespace download {
struct DownloadOptions;
}

namespace tools_install {

using InstallResult = std::expected<tools::Installed, tools_update::ToolUpdateError>;

asio::awaitable<InstallResult> install_ytdlp(rt::Runtime& runtime, std::filesystem::path tools,
                                             const download::DownloadOptions& options,
                                             tools_update::ToolProgress* progress, const ReleaseSources& sources);
asio::awaitable<InstallResult> install_gallery_dl(rt::Runtime& runtime, std::filesystem::path tools,
                                                  const download::DownloadOptions& options,
                                                  const ReleaseSources& sources);
asio::awaitable<InstallResult> install_ffmpeg(rt::Runtime& runtime, std::filesystem::path tools,
                                              const download::DownloadOptions& options,
                                              tools_update::ToolProgress* progress, const ReleaseSources& sources);

// Unpacks a verified yt-dlp archive into "<tools>/yt-dlp/<version>" through a staging folder and
// records it. Blocking.
InstallResult unpack_ytdlp(const std::filesystem::path& tools, std::string_view version, std::string_view archive);
// True when the `_internal` folder beside the program is not there.
[[nodiscard]] bool internal_folder_missing(const std::filesystem::path& exe);
// Puts a verified single-file program into "<tools>/<tool>/<version>/<file>" (0755) and records it.
InstallResult install_program_file(const std::filesystem::path& tools, std::string_view tool,
                                   std::string_view version, std::string_view file, std::string_view bytes,
                                   std::string_view address);

// The BRANCH of an ffmpeg build asset "ffmpeg-n<VERSION>-<REST>-linux64-lgpl-<BRANCH>.tar.xz".
[[nodiscard]] std::optional<std::string> ffmpeg_build_branch(std::string_view name);

}  // namespace tools_install
