#pragma once
// The tool installation commands `install-ytdlp`, `install-ffmpeg` and `install-gallery-dl`: the
// tools folder, the tools' request options with no proxy choice, one install awaited, and the
// result line "<tool> <version> verified and installed: <path>", or "using the system's <tool>
// <version> (<path>)" when the system's packaged program serves (or the JSON object).

#include "cli/command_result.h"
#include "cli/download_commands.h"
#include "tools/registry/tool_kind.h"

#include <asio/awaitable.hpp>

namespace cli {

asio::awaitable<CommandResult> install_tool(tools::ToolKind kind, bool json, CommandContext& context);

}  // namespace cli
