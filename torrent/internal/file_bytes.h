#pragma once
// Whole small files read into memory, keeping the system's error so callers can tell "not there"
// from other failures.

#include <expected>
#include <filesystem>
#include <string>
#include <system_error>

namespace torrent::internal {

[[nodiscard]] std::expected<std::string, std::error_code> read_file_bytes(const std::filesystem::path& path);

}  // namespace torrent::internal
