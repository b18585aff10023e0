#include "cli/run.h"

#include "core/utf8.h"
#include "core/decimal_number.h"
#include "cli/automation_commands.h"
#include "cli/parser.h"
#include "cli/value_parsers.h"
#include "core/runtime.h"
#include "core/terminal_text.h"
#include "ipc/channel_client.h"
#include "ipc/data_folder.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace cli {
namespace {

std::optional<std::uint32_t> parse_pid(std::string_view text) {
  const auto value = decimal::read_unsigned(text, 0xFFFFFFFFu);
  if (!value) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

}  // namespace

std::optional<CliSwitch> take_cli_switch(const std::vector<std::string>& args) {
  if (args.size() < 2 || !utf8::valid(args[1])) return std::nullopt;
  const std::string_view first = args[1];
  CliSwitch out;
  if (first == "--cli") {
    // command-line mode without a launcher
  } else if (first.starts_with("--cli=") && first.size() > 6) {
    out.launcher_pid = parse_pid(first.substr(6));
    if (!out.launcher_pid) return std::nullopt;
  } else {
    return std::nullopt;
  }
  out.remaining.assign(args.begin() + 2, args.end());
  return out;
}

bool runs_in_front(const std::vector<std::string>& remaining, const std::function<bool()>& debrid_accounts_saved) {
  return runs_in_front(parse_command_line(remaining), debrid_accounts_saved);
}

bool runs_in_front(const std::variant<Cli, ParseExit>& parsed, const std::function<bool()>& debrid_accounts_saved) {
  const auto* cli = std::get_if<Cli>(&parsed);
  if (cli == nullptr) return true;  // help, version or a refused command line
  if (cli->data) ipc::set_data_dir(*cli->data);
  const auto through_debrid = [&](bool direct) { return !direct && debrid_accounts_saved && debrid_accounts_saved(); };
  if (const auto* command = std::get_if<Get>(&cli->command)) return !through_debrid(command->direct);
  if (const auto* command = std::get_if<Resume>(&cli->command)) return !through_debrid(command->direct);
  return std::holds_alternative<Status>(cli->command) || std::holds_alternative<Pause>(cli->command) ||
         std::holds_alternative<Start>(cli->command) || std::holds_alternative<Remove>(cli->command) ||
         std::holds_alternative<Delete>(cli->command) || std::holds_alternative<Api>(cli->command) ||
         std::holds_alternative<Pair>(cli->command);
}

bool is_torrent_command(const std::vector<std::string>& remaining) { return is_torrent_command(parse_command_line(remaining)); }

bool is_torrent_command(const std::variant<Cli, ParseExit>& parsed) {
  const auto* cli = std::get_if<Cli>(&parsed);
  if (cli == nullptr) return false;
  return std::holds_alternative<TorrentCreate>(cli->command) || std::holds_alternative<TorrentInfo>(cli->command) ||
         std::holds_alternative<TorrentGet>(cli->command);
}

namespace {

ipc::LaunchRequest action_request(std::string action, std::vector<std::uint64_t> ids) {
  ipc::LaunchRequest request;
  request.action = std::move(action);
  request.ids = std::move(ids);
  return request;
}

// The commands that drive the running program; none for every other command. The exchange blocks
// this thread for at most 500 ms to connect and 2 s for the answer.
std::optional<CommandResult> run_automation_command(const Cli& cli, CommandContext& context) {
  const EnvelopeSender send = context.send_envelope ? EnvelopeSender(context.send_envelope)
                                                    : EnvelopeSender(ipc::send_envelope_text);
  Console& console = *context.console;
  if (std::holds_alternative<Status>(cli.command)) {
    ipc::LaunchRequest request;
    request.query = "list";
    // The whole list can be tens of megabytes: the real channel's answer is streamed.
    if (context.send_envelope) return send_automation_request(request, ExpectedAnswer::list, console, send);
    return stream_list_answer(request, console, open_answer_pieces);
  }
  if (const auto* command = std::get_if<Pause>(&cli.command))
    return send_automation_request(action_request("pause", command->ids), ExpectedAnswer::action, console, send);
  if (const auto* command = std::get_if<Start>(&cli.command))
    return send_automation_request(action_request("start", command->ids), ExpectedAnswer::action, console, send);
  if (const auto* command = std::get_if<Remove>(&cli.command))
    return send_automation_request(action_request("remove", command->ids), ExpectedAnswer::action, console, send);
  if (const auto* command = std::get_if<Delete>(&cli.command))
    return send_automation_request(action_request("delete", command->ids), ExpectedAnswer::action, console, send);
  if (const auto* command = std::get_if<Api>(&cli.command)) {
    ipc::LaunchRequest request;
    request.api = command->state == "on";
    return send_automation_request(request, ExpectedAnswer::api, console, send);
  }
  if (std::holds_alternative<Pair>(cli.command)) return show_pairing(cli.json, console, send);
  return std::nullopt;
}

// Output that never reached its reader is no success: a failed write to standard output (a full
// disk, a file too large) ends the command with status 1 and says so on standard error. A reader
// that went away (`| head`) chose to take only part: the command's own status stands, so a
// download that completed says so to a script that reads the status under `set -o pipefail`.
int with_output_checked(Console& console, int status) {
  const auto failure = console.out_failure();
  if (!failure || *failure == std::errc::broken_pipe) return status;
  console.err("Error: cannot write to standard output: " + failure->message() + "\n");
  return status == 0 ? 1 : status;
}

}  // namespace

asio::awaitable<CommandResult> run_command(const Cli& cli, CommandContext& context) {
  if (const auto* get_command = std::get_if<Get>(&cli.command)) co_return co_await get(*get_command, cli.json, context);
  if (const auto* resume_command = std::get_if<Resume>(&cli.command)) {
    co_return co_await resume(*resume_command, cli.json, context);
  }
  if (auto result = run_automation_command(cli, context)) co_return std::move(*result);
  if (context.full_commands) {
    if (auto result = co_await context.full_commands(cli, context)) co_return std::move(*result);
  }
  co_return std::unexpected(CommandError{kNotAvailable, {}, false});
}

int run(const std::vector<std::string>& remaining, const Services& services) {
  return run(parse_command_line(remaining), services);
}

int run(std::variant<Cli, ParseExit> parsed, const Services& services) {
  Console& console = services.console ? *services.console : Console::standard();
  if (const auto* exit = std::get_if<ParseExit>(&parsed)) {
    if (exit->to_stdout) {
      console.out(exit->text);
    } else {
      console.err(exit->text);
    }
    return with_output_checked(console, exit->status);
  }
  const Cli cli = std::get<Cli>(std::move(parsed));
  // A reader that went away (`| head`) makes the output's writes fail: the command goes on to its
  // end and its own status instead of being ended by SIGPIPE. The tools a command starts get every
  // signal back at its default.
  std::signal(SIGPIPE, SIG_IGN);
  // Before anything reads the data folder: the channel file and the saved settings are found there.
  if (cli.data) ipc::set_data_dir(*cli.data);

  // One command's downloads: one thread runs every task (their work is short; a second one mostly
  // woke and slept again for every block handed over), this one, which has nothing else to do while
  // the command runs. Up to two more do the blocking work, so a flush or a name lookup does not hold
  // up a download's writes; the second starts only when a call finds the first busy, as a small
  // download's few calls come one at a time; the download's file calls go to them too. Fewer
  // threads are fewer to start, to wake, and to end at the exit (a 1 MiB get: 6% less processor
  // time, three context switches fewer). The part file is made and finished on this thread itself:
  // nothing else runs then, and the trips there and back were two wake-ups each.
  rt::Runtime runtime(rt::Runtime::Options{.workers = 1,
                                           .blocking_threads = 2,
                                           .blocking_on_demand = true,
                                           .caller_is_worker = true,
                                           .files_on_blocking_pool = true,
                                           .part_files_on_worker = true});
  CommandContext context;
  context.runtime = &runtime;
  context.console = &console;
  std::unique_ptr<DownloadService> downloads;
  if (services.make_downloads) downloads = services.make_downloads(runtime);
  context.downloads = downloads.get();
  context.resolver = services.resolver;
  context.make_timer = services.make_timer;
  context.tool_sources = services.tool_sources;
  context.open_torrent_session = services.open_torrent_session;
  context.torrent_listing_limit = services.torrent_listing_limit;
  context.send_envelope = services.send_envelope;
  context.full_commands = services.full_commands;
  if (!context.make_timer) context.make_timer = [] { return make_interrupt_timer(std::chrono::milliseconds(500)); };

  auto outcome = rt::block_on(runtime, run_command(cli, context));
  CommandResult result;
  if (!outcome) {
    // A broken invariant inside the command task (an exception) is reported like any failure.
    result = std::unexpected(CommandError{outcome.error().message, {}, false});
  } else {
    result = std::move(*outcome);
  }
  int status = 0;
  if (!result) {
    status = 1;
    if (!result.error().reported) {
      if (cli.json) {
        const nlohmann::json error = {{"error", error_report_json_message(result.error())}};
        console.print_json(error);
      } else {
        console.err(error_report_text(result.error()));
      }
    }
  }
  status = with_output_checked(console, status);
  if (services.exit_when_done) {
    std::fflush(nullptr);
    std::_Exit(status);
  }
  runtime.shutdown();
  return status;
}

std::string error_report_text(const CommandError& error) {
  // Errors quote names from outside (a refused torrent's, a server's text): none may steer the terminal.
  std::string out = "Error: " + terminal::escape_controls(error.message) + "\n";
  if (error.causes.empty()) return out;
  out += "\nCaused by:\n";
  for (std::size_t i = 0; i < error.causes.size(); ++i) {
    const std::string cause = terminal::escape_controls(error.causes[i]);
    if (error.causes.size() >= 2) {
      out += fmt::format("    {}: {}\n", i, cause);
    } else {
      out += fmt::format("    {}\n", cause);
    }
  }
  return out;
}

std::string error_report_json_message(const CommandError& error) {
  std::string out = error.message;
  for (const auto& cause : error.causes) out += ": " + cause;
  return out;
}

void watch_launcher(std::uint32_t pid) {
  // A launcher that became this program (`get`, `resume`) is this process: nothing to watch.
  if (pid == static_cast<std::uint32_t>(::getpid())) return;
  const long fd = ::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0);
  if (fd < 0) return;
  // Detached on purpose: it only ever ends the process; a normal exit ends it first.
  std::thread([fd] {
    pollfd p{static_cast<int>(fd), POLLIN, 0};
    while (::poll(&p, 1, -1) < 0) {
      if (errno != EINTR) return;
    }
    // What the command-line mode printed last still reaches its reader; nothing else is run down
    // (other threads are still at work, so no destructors and no exit handlers).
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(1);
  }).detach();
}

}  // namespace cli
