#pragma once
// Opening and creating folders below an extraction root so that no link is ever followed, even one
// swapped in while the run goes on: every step is an openat2 with RESOLVE_BENEATH and
// RESOLVE_NO_SYMLINKS relative to the folder opened before it.

#include <string>
#include <vector>

#include "core/unique_fd.h"
#include "extract/extract_error.h"

namespace extract::detail {

struct OpenedDir {
  posix::UniqueFd fd{};       // O_PATH on the folder; empty when a link was met
  bool through_link = false;
};

// Opens root/parts..., creating missing folders (mode 0777 less the umask) when `create` is set.
// Io when a part can't be created or is not a folder.
[[nodiscard]] Result<OpenedDir> open_dirs_beneath(int root_fd, const std::vector<std::string>& parts, bool create);
// A folder or file name below `dir_fd` opened with the same rules.
[[nodiscard]] int open_beneath(int dir_fd, const std::string& name, int flags, unsigned mode = 0);
// Resolves `path` below `root_fd` following its links as any program would, but refusing to leave
// the root: 0 when it resolves to something there, else the errno (EXDEV when it would leave).
[[nodiscard]] int resolve_beneath(int root_fd, const std::string& path);

}  // namespace extract::detail
