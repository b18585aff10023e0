#pragma once
// The commands only the full program runs: they need torrent sessions, the media tools or their
// installs (torrent create/info/get, video info/get, gallery get, playlist info/get, install-*).
// The front program hands these command lines over to the full program instead.

#include "cli/command.h"
#include "cli/command_result.h"
#include "cli/download_commands.h"

#include <asio/awaitable.hpp>

#include <optional>

namespace cli {

// The command's result; none when `cli` names a command of the front program.
asio::awaitable<std::optional<CommandResult>> run_full_command(const Cli& cli, CommandContext& context);

}  // namespace cli
