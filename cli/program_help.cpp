/*
 * Looks through the program's arguments for a help or version switch and gives back the text to
 * print, or nothing when there is none. It changes no state and doesn't look for `--cli`: a caller
 * that wants the command line's own page for `--cli get --help` has to sort that mode out first.
 */
#include "cli/program_help.h"

#include "core/version.h"

#include <string_view>

namespace cli {
namespace {

// Printed as it stands, its own last line feed included. The port and the variable names are plain
// text, so a default changed elsewhere has to be changed here too.
constexpr std::string_view kHelp =
    R"(Zaro Download, a download manager.

Usage:
  zarodownload --headless --data <folder> [--downloads <folder>] [--port <port>] [--listen <address>]
               [--hosts <names>]
      Runs without a window, as a service: keeps the download list in <folder>, takes hand-offs, answers
      zarodownload-cli, zarodownload-mcp and zarodownload-nmhost, and serves the remote control. Stops in
      order on Ctrl+C, SIGTERM or SIGHUP.
        --data <folder>       the data folder (VORQ_DATA_DIR); clients find the service through it
        --downloads <folder>  where downloads go (VORQ_DOWNLOADS)
        --port <port>         the remote control's HTTPS port, 8463 by default (VORQ_REMOTE_PORT)
        --listen <address>    the one address or adapter the remote control listens on; 127.0.0.1 keeps it
                              on this computer. Default: every private address of the network adapters
                              (VORQ_REMOTE_LISTEN). VORQ_REMOTE=off switches the remote control off.
        --hosts <names>       further host names the remote control answers to (VORQ_REMOTE_HOSTS)
  zarodownload [-d <address>] [-f <name>] [-p <folder>] [-a] [-s] [-n] [<address, magnet link or .torrent file>]
      Hands a download to the running program: -d the address (an http, https, ftp or ftps address
      needs no -d), -f the file name, -p the folder, -a only add it to the main queue, -s start the main
      queue, -n add it without asking.
  zarodownload --cli <command> ...
      The command line (downloads without a service, and the automation commands); usually run as
      zarodownload-cli, whose --help lists the commands.
  zarodownload --forget-sign-ins
      Removes the sign-ins the program stored in the keychain.
  zarodownload --help | --version
)";

}  // namespace

std::optional<std::string> program_help_or_version(const std::vector<std::string>& args) {
  // Word 0 is the program's path; an empty list or the path alone skips the loop.
  for (std::size_t i = 1; i < args.size(); ++i) {
    // Words are compared whole and in order: `-V --help` gives the version.
    if (args[i] == "--help") return std::string(kHelp);
    if (args[i] == "--version" || args[i] == "-V") return "zarodownload " + std::string(build::kVersion) + "\n";
  }
  return std::nullopt;
}

}  // namespace cli
