#pragma once
// The download commands `get` and `resume`: options into the engine's request and options, the
// debrid step, the engine started through the DownloadService, then the progress printer.

#include "cli/command.h"
#include "cli/command_result.h"
#include "cli/console.h"
#include "cli/download_service.h"
#include "cli/progress_printer.h"
#include "torrent/torrent_session.h"

#include <asio/awaitable.hpp>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace rt {
class Runtime;
}
namespace tools_install {
struct ReleaseSources;
}
namespace ipc {
struct LaunchRequest;
}

namespace cli {

// What the command handlers reach; owned by the entry for the whole run.
struct CommandContext;
// A program's further commands: the result, or none when the command is not one of them.
using FullCommands = std::function<asio::awaitable<std::optional<CommandResult>>(const Cli&, CommandContext&)>;

struct CommandContext {
  rt::Runtime* runtime = nullptr;           // for blocking file and system calls
  Console* console = nullptr;
  DownloadService* downloads = nullptr;     // null: downloads are not available in this build
  LinkResolver* resolver = nullptr;         // null: no debrid step
  std::function<std::unique_ptr<PassTimer>()> make_timer{};  // the printer's ticks and Ctrl+C
  const tools_install::ReleaseSources* tool_sources = nullptr;  // null: the publishers' services
  torrent::SessionOpener open_torrent_session{};  // empty: torrent::TorrentSession::open
  std::chrono::milliseconds torrent_listing_limit{std::chrono::minutes(3)};  // a magnet's wait for its file list
  // The automation commands' exchange with the running program; empty: the channel of ipc.json.
  std::function<std::expected<std::string, std::string>(const ipc::LaunchRequest&)> send_envelope{};
  FullCommands full_commands{};  // empty: only the front program's commands
};

// The engine's defaults with `connections` connections.
[[nodiscard]] download::DownloadOptions download_options(std::uint32_t connections);
// None without a text; else the adapter the text names among this computer's adapters, or the
// text kept as an adapter name. Lists the adapters (blocking).
[[nodiscard]] net::AdapterChoice adapter_option(const std::optional<std::string>& text);
// The debrid step: `options` with the debrid client set when an account takes the address. Never
// fails; a resolver failure is a warning on standard error.
asio::awaitable<download::DownloadOptions> through_debrid(download::DownloadOptions options, const url::Url& address,
                                                          LinkResolver* resolver, bool direct, bool json,
                                                          Console& console);

asio::awaitable<CommandResult> get(const Get& command, bool json, CommandContext& context);
asio::awaitable<CommandResult> resume(const Resume& command, bool json, CommandContext& context);

}  // namespace cli
