#pragma once
// Reads a whole file; the error is the system's.

#include <expected>
#include <filesystem>
#include <string>
#include <system_error>

namespace ipc::internal {

std::expected<std::string, std::error_code> read_file(const std::filesystem::path& path);

}  // namespace ipc::internal
