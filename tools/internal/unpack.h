#pragma once
// Unpacking a verified release archive (zip, tar.xz...) with libarchive into a folder. Entry names
// are made safe first: no root, no "..", no NUL. Everything is written through the extraction's
// safety layer, which never follows a link: files are written fresh with the archive's permission
// bits minus group and other write, and links are made only when, resolved with every link on the
// way, they stay inside the folder.

#include "tools/update/update_error.h"

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace tools_unpack {

// For a safe relative entry path: where it goes under the destination folder, or nothing to skip.
using Placement = std::function<std::optional<std::filesystem::path>(const std::filesystem::path& entry)>;

struct Source {
  std::string_view bytes{};          // the archive in memory, or...
  std::filesystem::path file{};      // ...on disk when `bytes` is empty
};

// `unsafe_fails`: a file or folder without a safe name, or one whose way goes through a link of the
// archive, fails with BadRelease "unsafe name in the archive"; otherwise it is skipped (links that
// would leave the folder are always only skipped). Archive errors are BadRelease with libarchive's
// text; file errors Disk. A later entry of a name replaces an earlier one.
std::expected<void, tools_update::ToolUpdateError> unpack(const Source& source,
                                                          const std::filesystem::path& destination,
                                                          const Placement& place, bool unsafe_fails);

// The entry name as a relative path inside the archive; nothing when it would leave it.
[[nodiscard]] std::optional<std::filesystem::path> safe_entry_path(std::string_view name);

}  // namespace tools_unpack
