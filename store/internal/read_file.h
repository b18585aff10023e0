#pragma once
// Reads a whole file, or its end; the error is the system's (no_such_file_or_directory when it is not there).

#include <expected>
#include <filesystem>
#include <string>
#include <system_error>

namespace store::detail {

[[nodiscard]] std::expected<std::string, std::error_code> read_file(const std::filesystem::path& path);

// The last `at_most` bytes of a file (the whole file when it is shorter), and whether they are the
// whole file.
struct FileTail {
  std::string text;
  bool whole = false;
};
[[nodiscard]] std::expected<FileTail, std::error_code> read_file_tail(const std::filesystem::path& path,
                                                                      std::size_t at_most);

}  // namespace store::detail
