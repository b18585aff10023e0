#pragma once
// Whether the file names a torrent brings are safe to write: one component at a time, and the whole
// file list (files without a name, two files on one path, or on paths that differ only by case).

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torrent {

// The reason a path component is unsafe, or none. Without `windows_rules` only the empty/dot,
// UTF-8, length (255 bytes) and separator/control rules apply.
[[nodiscard]] std::optional<std::string_view> unsafe_name_reason(std::string_view component, bool windows_rules);

// One file as the check sees it: its path components and whether it is a padding file.
struct NamedFile {
  std::vector<std::string> components{};
  bool padding = false;
};

// The first problem of the list as (path joined with "/", reason), or none. Padding files are
// skipped entirely. The path shows a broken UTF-8 sequence as U+FFFD.
[[nodiscard]] std::optional<std::pair<std::string, std::string_view>> find_unsafe_file(
    const std::vector<NamedFile>& files, bool windows_rules, bool ignore_case);

}  // namespace torrent
