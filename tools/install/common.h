#pragma once
// Steps every installer shares (internal to the installers).

#include "tools/install/sources.h"
#include "tools/registry/tool_kind.h"

#include <filesystem>
#include <optional>

namespace tools_install {

// The registered program, else the system's packaged one (registered now). Blocking.
[[nodiscard]] std::optional<tools::Installed> program_of_the_user_or_system(const std::filesystem::path& tools,
                                                                            tools::ToolKind kind,
                                                                            const ReleaseSources& sources);

}  // namespace tools_install
