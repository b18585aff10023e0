#pragma once
// Reads a whole file, or its end; the error is the system's (no_such_file_or_directory when it is
// not there), or one of `not_list_file_error`'s. Only a regular file (a link is followed) of at most
// kMaxListFileBytes is read: opening never waits (a FIFO, a device), and nothing reads on and on
// (/dev/zero). A folder gives the system's is_a_directory.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <system_error>

namespace store::detail {

// The largest list file, backup or batch file read: far beyond a list of a million downloads.
inline constexpr std::uint64_t kMaxListFileBytes = std::uint64_t{1} << 30;

// "not a regular file" or "larger than a download list can be": something other than a list in
// the file's place, which is set aside like a damaged list.
[[nodiscard]] bool not_list_file_error(const std::error_code& error);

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
