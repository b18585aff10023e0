#pragma once
// Turning an archive entry's name into a harmless relative path, and numbering names that are
// taken. Pure except free_name, which looks at the folder.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace extract::safe {

// The plain names of the path below the extraction root, each made safe for a file system (left
// as they are when `exact` is set: only names that could leave the root are refused), or the
// reason the name is refused. Both '/' and '\' separate folders.
[[nodiscard]] std::expected<std::vector<std::string>, std::string_view> check_entry_path(std::string_view name,
                                                                                        std::uint64_t max_depth,
                                                                                        bool exact = false);

// "stem (n).ext" for n = 1, 2, ...: the n-th candidate beside a taken name. A leading dot does not
// start an extension (".profile (1)").
[[nodiscard]] std::string numbered_name(std::string_view name, std::uint64_t n);
// The first numbered candidate beside `path` that does not exist (links not followed). Blocking.
[[nodiscard]] std::filesystem::path free_name(const std::filesystem::path& path);
// The same inside the folder open as `dir_fd`.
[[nodiscard]] std::string free_name_at(int dir_fd, std::string_view name);

}  // namespace extract::safe
