#pragma once
// Unpacking a verified release archive (zip, tar.xz...) with libarchive into a folder. Entry names
// are made safe first: no root, no "..", no NUL; files are written fresh (O_EXCL|O_NOFOLLOW) with
// the archive's permission bits minus group and other write; links are made only when they point
// inside the archive.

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

// `unsafe_fails`: an entry without a safe name fails with BadRelease "unsafe name in the archive";
// otherwise it is skipped. Archive errors are BadRelease with libarchive's text; file errors Disk.
std::expected<void, tools_update::ToolUpdateError> unpack(const Source& source,
                                                          const std::filesystem::path& destination,
                                                          const Placement& place, bool unsafe_fails);

// The entry name as a relative path inside the archive; nothing when it would leave it.
[[nodiscard]] std::optional<std::filesystem::path> safe_entry_path(std::string_view name);

}  // namespace tools_unpack
