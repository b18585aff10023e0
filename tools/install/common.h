#pragma once
// Steps every installer shares (internal to the installers).

#include "tools/install/sources.h"
#include "tools/registry/tool_kind.h"

#include <filesystem>
#include <optional>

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

}  // namespace tools_install
