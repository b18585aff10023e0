#pragma once
// Where the files of a ready transfer go: paths that a service gave made into safe relative
// paths under the target folder, and the lines that report a transfer's progress.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "debrid/transfer_status.h"

namespace debrid_torrents {

// The file's path inside the transfer without leading separators and, when the transfer holds
// two or more files, without a first folder named like the transfer itself.
[[nodiscard]] std::string relative_file_path(std::string_view path, std::string_view transfer_name, std::size_t files);

// Components trimmed of white space, empty and "." ones dropped, each made a safe file name; a
// ".." anywhere, or a component that still is no plain name, gives an empty path. Empty too when
// nothing is left.
[[nodiscard]] std::filesystem::path safe_relative_path(std::string_view path);

// The target folder itself for one file; else the folder named after the transfer in it, or
// "torrent" when the name gives none.
[[nodiscard]] std::filesystem::path download_folder(const std::filesystem::path& target, std::string_view transfer_name,
                                                    std::size_t files);

// The fraction in whole steps of 10: 0.19 is 10, 0.95 is 90, 1.0 and above 100, below 0 is 0.
[[nodiscard]] int percent_step(float fraction);
// "{service} is downloading the torrent: {status}[, {percent}%]".
[[nodiscard]] std::string progress_line(std::string_view service, const debrid::TransferProgress& progress);

// Unicode white space removed from both ends of UTF-8 text.
[[nodiscard]] std::string_view trim_white_space(std::string_view text);

}  // namespace debrid_torrents
