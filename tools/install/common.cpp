#include "tools/install/common.h"

#include "tools/registry/registry.h"

#include <unistd.h>

namespace tools_install {

std::optional<tools::Installed> program_of_the_user_or_system(const std::filesystem::path& tools,
                                                              tools::ToolKind kind, const ReleaseSources& sources) {
  if (auto registered = tools::registered_program(tools, kind)) return registered;
  if (sources.system_programs.empty()) return std::nullopt;
  const auto packaged = sources.system_programs / tools::tool_name(kind);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(packaged, ec) || ::access(packaged.c_str(), X_OK) != 0) return std::nullopt;
  auto registered = tools::register_program(tools, kind, packaged);
  if (!registered) return std::nullopt;
  return *registered;
}

}  // namespace tools_install
