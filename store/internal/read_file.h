#pragma once
// Reads a whole file; the error is the system's (no_such_file_or_directory when it is not there).

#include <expected>
#include <filesystem>
#include <string>
#include <system_error>

namespace store::detail {

[[nodiscard]] std::expected<std::string, std::error_code> read_file(const std::filesystem::path& path);

}  // namespace store::detail
