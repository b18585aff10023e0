#pragma once
// Steps every installer shares (internal to the installers).

#include "tools/install/sources.h"
#include "tools/registry/tool_kind.h"
#include "tools/update/update_error.h"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace tools_install {

// The programs already on this computer before any release is looked at.
struct LocalPrograms {
  std::optional<tools::Installed> user{};    // registered by the user
  std::optional<tools::Installed> system{};  // the system's packaged program, recorded as the system's
};
// The system's packaged program is probed and recorded as the system's (a registration of it as
// the user's, left by earlier versions, goes with that). Blocking.
[[nodiscard]] LocalPrograms local_programs(const std::filesystem::path& tools, tools::ToolKind kind,
                                           const ReleaseSources& sources);

// The bytes of a downloaded file, which is removed once read (a disk error naming it when it
// can't be read). Blocking.
[[nodiscard]] std::expected<std::string, tools_update::ToolUpdateError> read_and_remove_download(
    const std::filesystem::path& file);

}  // namespace tools_install
