#pragma once
// Where the installers look: the release services' addresses, the pinned-key checks of their
// signed lists, and the folder of the system's own programs, which come first when present.

#include "tools/update/signature.h"

#include <filesystem>
#include <optional>
#include <string>

namespace tools_install {

struct ReleaseSources {
  std::string ytdlp_latest = "https://api.github.com/repos/yt-dlp/yt-dlp/releases/latest";
  std::string ffmpeg_releases = "https://api.github.com/repos/BtbN/FFmpeg-Builds/releases?per_page=5";
  std::string gallery_dl_latest = "https://codeberg.org/api/v1/repos/mikf/gallery-dl/releases/latest";
  tools_update::Verifier ytdlp_key = tools_update::ytdlp_verifier();
  tools_update::Verifier gallery_dl_key = tools_update::gallery_dl_verifier();
  // The folder of the packaged programs (/usr/bin/yt-dlp...), verified by the system's package
  // manager; none: found on PATH (tools::find_system_program); an empty folder: not looked at.
  std::optional<std::filesystem::path> system_programs{};
};

// Release file names of this platform.
inline constexpr const char* kYtDlpArchive = "yt-dlp_linux.zip";
inline constexpr const char* kYtDlpList = "SHA2-256SUMS";
inline constexpr const char* kYtDlpSignature = "SHA2-256SUMS.sig";
inline constexpr const char* kYtDlpProgram = "yt-dlp_linux";  // beside `_internal` in the archive
inline constexpr const char* kGalleryDlAsset = "gallery-dl.bin";
inline constexpr const char* kGalleryDlList = "SHA256SUMS";
inline constexpr const char* kGalleryDlSignature = "SHA256SUMS.sig";
inline constexpr const char* kGalleryDlProgram = "gallery-dl";
inline constexpr const char* kFfmpegList = "checksums.sha256";
inline constexpr const char* kFfmpegProgram = "ffmpeg";

}  // namespace tools_install
