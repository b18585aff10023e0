/*
 * Tests the parsed command line against the commands of the full program and awaits the handler of
 * the one that fits, passing on the JSON switch and, with it, the shared context. A command that
 * nothing here takes ends in nullopt, which leaves the caller to deal with it.
 */
#include "cli/full/full_commands.h"

#include "cli/full/tool_commands.h"
#include "cli/full/torrent_commands.h"
#include "cli/full/video_commands.h"

namespace cli {

asio::awaitable<std::optional<CommandResult>> run_full_command(const Cli& cli, CommandContext& context) {
  if (std::holds_alternative<InstallYtdlp>(cli.command)) {
    co_return co_await install_tool(tools::ToolKind::YtDlp, cli.json, context);
  }
  if (std::holds_alternative<InstallFfmpeg>(cli.command)) {
    co_return co_await install_tool(tools::ToolKind::Ffmpeg, cli.json, context);
  }
  if (std::holds_alternative<InstallGalleryDl>(cli.command)) {
    co_return co_await install_tool(tools::ToolKind::GalleryDl, cli.json, context);
  }
  // An empty optional means the torrent commands did not take the line, so the tests go on; a
  // filled one is returned as it stands.
  if (auto torrent = co_await run_torrent_command(cli, context)) co_return std::move(*torrent);
  if (const auto* command = std::get_if<VideoInfo>(&cli.command)) co_return co_await video_info(*command, cli.json, context);
  if (const auto* command = std::get_if<VideoGet>(&cli.command)) co_return co_await video_get(*command, cli.json, context);
  if (const auto* command = std::get_if<GalleryGet>(&cli.command)) {
    co_return co_await gallery_get(*command, cli.json, context);
  }
  if (const auto* command = std::get_if<PlaylistInfo>(&cli.command)) {
    co_return co_await playlist_info(*command, cli.json, context);
  }
  if (const auto* command = std::get_if<PlaylistGet>(&cli.command)) {
    co_return co_await playlist_get(*command, cli.json, context);
  }
  co_return std::nullopt;
}

}  // namespace cli
