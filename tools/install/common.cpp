/*
 * Looks up the programs already on this computer and turns a finished download into bytes in
 * memory.
 */
#include "tools/install/common.h"

#include "tools/registry/registry.h"

#include <fstream>
#include <sstream>

namespace tools_install {

LocalPrograms local_programs(const std::filesystem::path& tools, tools::ToolKind kind, const ReleaseSources& sources) {
  LocalPrograms out;
  // Probed before the user's entry is read, since recording it may drop a stale user registration.
  out.system = tools::system_program(tools, kind, sources.system_programs);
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
  // The bytes are in memory by now, so a failed removal is ignored.
  in.close();
  std::error_code ec;
  std::filesystem::remove(file, ec);
  return std::move(bytes).str();
}

}  // namespace tools_install
