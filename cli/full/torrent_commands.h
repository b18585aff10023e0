#pragma once
// The torrent commands: `torrent-create` writes a .torrent of a file or folder; `torrent-info`
// lists a magnet link or .torrent file; `torrent-get` downloads one into a folder. The last two run
// a session of their own in a new temporary folder that is removed when the command ends.

#include "cli/command.h"
#include "cli/command_result.h"
#include "cli/download_commands.h"

#include <asio/awaitable.hpp>

#include <optional>

namespace cli {

asio::awaitable<CommandResult> torrent_create(const TorrentCreate& command, bool json, CommandContext& context);
asio::awaitable<CommandResult> torrent_info(const TorrentInfo& command, bool json, CommandContext& context);
asio::awaitable<CommandResult> torrent_get(const TorrentGet& command, bool json, CommandContext& context);

// The three above for a parsed command line; none for every other command.
asio::awaitable<std::optional<CommandResult>> run_torrent_command(const Cli& cli, CommandContext& context);

}  // namespace cli
