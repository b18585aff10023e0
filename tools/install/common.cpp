#include "tools/install/common.h"

#include "tools/registry/registry.h"

#include <unistd.h>

namespace tools_install {

LocalPrograms local_programs(const std::filesystem::path& tools, tools::ToolKind kind, const ReleaseSources& sources) {
  LocalPrograms out;
  if (!sources.system_programs.empty()) {
    const auto packaged = sources.system_programs / tools::tool_name(kind);
    std::error_code ec;
    if (std::filesystem::is_regular_file(packaged, ec) && ::access(packaged.c_str(), X_OK) == 0) {
      if (auto recorded = tools::record_system_program(tools, kind, packaged)) out.system = *recorded;
    }
  }
  out.user = tools::registered_program(tools, kind);
  return out;
}

}  // namespace tools_install
