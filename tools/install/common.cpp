#include "tools/install/common.h"

#include "tools/registry/registry.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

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

std::expected<std::string, tools_update::ToolUpdateError> read_and_remove_download(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in || in.bad()) {
    return std::unexpected(tools_update::ToolUpdateError::disk(file.string() + ": cannot read the download"));
  }
  in.close();
  std::error_code ec;
  std::filesystem::remove(file, ec);
  return std::move(bytes).str();
}

}  // namespace tools_install
