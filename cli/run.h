#pragma once
// Command-line mode's entry: the `--cli` switch, the parse, the runtime, the command and the exit
// status (0 success, 1 a failed command, 2 a command line the parser refused).

#include "cli/command.h"
#include "cli/command_result.h"
#include "cli/download_commands.h"
#include "cli/parser.h"

#include <asio/awaitable.hpp>

#include <chrono>
#include <functional>
#include <memory>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cli {

struct CliSwitch {
  std::vector<std::string> remaining{};         // every argument after the switch, unchanged
  std::optional<std::uint32_t> launcher_pid{};  // from `--cli=<pid>`
};

// `args` is the whole process argument list, program name first. Command-line mode when the first
// argument after the name is `--cli` or `--cli=<pid>` (decimal, optional "+", at most 2^32 − 1).
[[nodiscard]] std::optional<CliSwitch> take_cli_switch(const std::vector<std::string>& args);

// What the program main hands to command-line mode; all optional. The console defaults to the
// standard streams and the timer to a 500 ms tick with Ctrl+C.
struct Services {
  // Builds the engine's service on the mode's runtime; none: downloads are not available.
  std::function<std::unique_ptr<DownloadService>(rt::Runtime&)> make_downloads{};
  LinkResolver* resolver = nullptr;
  Console* console = nullptr;
  std::function<std::unique_ptr<PassTimer>()> make_timer{};
  // Where the tool installs look; none: the publishers' release services.
  const tools_install::ReleaseSources* tool_sources = nullptr;
  // Opens the torrent commands' sessions; empty: torrent::TorrentSession::open. Tests open theirs
  // on 127.0.0.1 only.
  torrent::SessionOpener open_torrent_session{};
  // How long torrent-info and torrent-get wait for a magnet link's file list.
  std::chrono::milliseconds torrent_listing_limit{std::chrono::minutes(3)};
  // The automation commands' exchange; empty: ipc::send_envelope_text.
  std::function<std::expected<std::string, std::string>(const ipc::LaunchRequest&)> send_envelope{};
  // The full program's commands (`run_full_command`); empty: they are not available.
  FullCommands full_commands{};
  // Once the command has ended and its output is out, end the process there with its status,
  // without stopping the runtime's threads or running the program's destructors one by one: every
  // file the command wrote is closed and complete by then, and a short download's last
  // milliseconds are otherwise spent on the way out. For the front program only (never in tests).
  bool exit_when_done = false;
};

// Whether the front program runs the command line itself: help, version and refused command lines,
// the commands that drive the running program, and `get` and `resume` unless the download may go
// through a debrid account (no `--direct` and `debrid_accounts_saved()`), since only the full
// program opens the keychain. Everything else is the full program's. A `--data` folder is fixed
// for the process (ipc::set_data_dir) before `debrid_accounts_saved` is asked.
// The `parsed` forms take the command line parse_command_line made of `remaining`, so that a
// program that asks first where the command runs does not parse it again.
[[nodiscard]] bool runs_in_front(const std::vector<std::string>& remaining,
                                 const std::function<bool()>& debrid_accounts_saved);
[[nodiscard]] bool runs_in_front(const std::variant<Cli, ParseExit>& parsed,
                                 const std::function<bool()>& debrid_accounts_saved);
// Whether the command line is one of the torrent commands (`torrent-create`, `torrent-info`,
// `torrent-get`), which the torrent program runs on the torrent engine and the downloads' libraries
// alone, without the window's, the service's and the media tools'.
[[nodiscard]] bool is_torrent_command(const std::vector<std::string>& remaining);
[[nodiscard]] bool is_torrent_command(const std::variant<Cli, ParseExit>& parsed);

// Parses `remaining` (or takes it `parsed`), runs the command on a runtime of its own and gives the
// exit status. Parser outcomes (help, version, usage errors) are printed and give the parser's
// status; no runtime is built for them. Call from the main thread.
[[nodiscard]] int run(const std::vector<std::string>& remaining, const Services& services);
[[nodiscard]] int run(std::variant<Cli, ParseExit> parsed, const Services& services);

// Dispatch: the command's handler, its result unchanged.
asio::awaitable<CommandResult> run_command(const Cli& cli, CommandContext& context);

// Ends the process with status 1 as soon as the launcher process ends (a pidfd watched by a
// detached thread). No watch and no message when the process can't be opened, nor when it is this
// one (a launcher that became the program: `get`, `resume`).
void watch_launcher(std::uint32_t pid);

}  // namespace cli
