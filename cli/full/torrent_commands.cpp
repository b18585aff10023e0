/*
 * Creates, lists and downloads torrents for the command line, turning failures into CommandError
 * values and successes into text or JSON on the console. Both reading commands list first: the
 * source text becomes a magnet link or file bytes, refused trackers are reported, and a
 * ListedTorrent comes back, along with its session where one was opened. torrent_get then adds the
 * listed bytes to that same session and polls its status until the download finishes, fails or
 * uses up its time. The Listing owns the session, so leaving the command by any return also drops
 * the session and its temporary home.
 */
#include "cli/full/torrent_commands.h"
#include "cli/full/folder_removed_on_signal.h"
#include "errors/error_texts.h"
#include "core/debug_quoted.h"
#include "core/terminal_text.h"

#include "torrent/torrent_create.h"
#include "torrent/torrent_session.h"
#include "torrent/trackers.h"

#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

namespace cli {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

CommandError failure(std::string message) { return CommandError{std::move(message), {}, false}; }
CommandError failure(const torrent::TorrentError& error) { return failure(errors::torrent_error_text(error)); }

// The command's own session and its temporary home, removed with everything in it when dropped,
// and by Ctrl+C (or SIGTERM, SIGHUP) before the process ends.
class CliTorrentSession {
 public:
  // Takes over a home that already exists and a session already opened in it. C++ initializes the
  // fields in the order they are declared, whatever order is written here.
  CliTorrentSession(std::unique_ptr<torrent::TorrentSession> session, fs::path home,
                    std::unique_ptr<FolderRemovedOnSignal> on_signal)
      : on_signal_(std::move(on_signal)), session_(std::move(session)), home_(std::move(home)) {}
  ~CliTorrentSession() {
    // The session goes first, while its home still exists; the other way round the folder would
    // vanish under a live session. The error code overload keeps remove_all from throwing on a
    // file system error, which in a destructor would end the process.
    session_.reset();
    std::error_code ec;
    fs::remove_all(home_, ec);
  }
  // One object stands for one home: a copy that was dropped would remove the folder while the
  // other still worked in it.
  CliTorrentSession(const CliTorrentSession&) = delete;
  CliTorrentSession& operator=(const CliTorrentSession&) = delete;
  torrent::TorrentSession& operator*() { return *session_; }
  torrent::TorrentSession* operator->() { return session_.get(); }

 private:
  std::unique_ptr<FolderRemovedOnSignal> on_signal_;  // let go after the home was removed
  std::unique_ptr<torrent::TorrentSession> session_;
  fs::path home_;
};

// The folder is made first, then the signal removal is armed, then the session opens, so a signal
// during the opening already finds its folder covered. An empty `open` falls back to
// TorrentSession::open; a set one is called in its place with the same config.
std::expected<std::unique_ptr<CliTorrentSession>, CommandError> open_torrent_session(
    const torrent::SessionOpener& open) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device seed;
  std::mt19937 random(seed());
  // Both bounds are inclusive. The array has 62 characters and the ending zero, so sizeof is 63
  // and the highest index is 61, the '9'. With - 1 the zero byte could land in a name.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  std::error_code ec;
  const fs::path temp = fs::temp_directory_path(ec);
  if (ec) return std::unexpected(failure(ec.message()));
  fs::path home;
  for (int attempt = 0;; ++attempt) {
    std::string name = ".tmp";
    for (int i = 0; i < 6; ++i) name += kLetters[pick(random)];
    home = temp / name;
    // create_directory answers false without an error when the folder is already there, so a taken
    // name leads to another draw. True means this call made the folder, which matters because the
    // whole folder is removed later.
    if (fs::create_directory(home, ec)) break;
    // A real error ends the loop at once. Attempts count from 0, so the loop gives up after 101
    // taken names.
    if (ec || attempt == 100) return std::unexpected(failure(ec ? ec.message() : "the temporary folder is full"));
  }
  auto on_signal = std::make_unique<FolderRemovedOnSignal>(home);
  torrent::SessionConfig config;
  config.home = home;
  config.one_torrent = true;
  auto session = open ? open(config) : torrent::TorrentSession::open(config);
  if (!session) {
    // No CliTorrentSession exists yet to clean up, so the home is removed by hand. on_signal is
    // let go on return, after the removal.
    fs::remove_all(home, ec);
    return std::unexpected(failure(session.error()));
  }
  return std::make_unique<CliTorrentSession>(std::move(*session), home, std::move(on_signal));
}

// A path in a message, as torrent-create's own messages quote theirs.
std::string quoted_path(std::string_view path) {
  return debug_text::quoted(path, debug_text::Escapes::quote_and_backslash);
}

// Text that parses as a magnet link is taken as one, and other text is treated as a file path. A
// mistyped link therefore ends as "error reading ..." with the read error as its cause.
std::expected<torrent::TorrentSource, CommandError> read_torrent_source(const std::string& text) {
  if (auto magnet = torrent::magnet_from_text(text)) return std::move(*magnet);
  auto bytes = torrent::read_torrent_file(text);
  if (!bytes) {
    return std::unexpected(CommandError{fmt::format("error reading {}", quoted_path(text)), {bytes.error().message}, false});
  }
  return torrent::TorrentSource{torrent::TorrentSource::Kind::TorrentBytes, std::move(*bytes)};
}

// The texts follow "left out: " in the message and are also the JSON `reason`. The switch has no
// default, so a compiler can point out an enumerator added later; without a case of its own it
// would give an empty reason.
const char* refusal_text(trackers::TrackerRefusal refusal) {
  switch (refusal) {
    case trackers::TrackerRefusal::NotHttpOrUdp:
      return "it is no http, https or udp address";
    case trackers::TrackerRefusal::LocalHost:
      return "it is on this computer or the local network, which torrents never contact";
    case trackers::TrackerRefusal::UdpThroughProxy:
      return "udp trackers can't be reached through the proxy";
  }
  return "";
}

// The session drops the trackers it may not contact; the user learns which and why before the
// wait for peers begins.
void report_dropped_trackers(const torrent::TorrentSource& source, bool json, Console& console) {
  // `data` holds link text for one kind and the bytes of a .torrent file for the other, so each
  // kind has its own reader. The source is left unchanged: this function only reports.
  const auto listed = source.kind == torrent::TorrentSource::Kind::Magnet ? trackers::magnet_trackers(source.data)
                                                                           : trackers::torrent_trackers(source.data);
  for (const auto& tracker : listed) {
    const auto refusal = trackers::tracker_refusal(tracker, false);
    if (!refusal) continue;
    if (json) {
      console.print_json({{"event", "tracker_dropped"}, {"tracker", tracker}, {"reason", refusal_text(*refusal)}});
    } else {
      console.err(fmt::format("tracker {} left out: {}\n", tracker, refusal_text(*refusal)));
    }
  }
}

// The session, the source and its listing: the first steps of `torrent-info` and `torrent-get`.
struct Listing {
  // Null when list_for_info read a .torrent file without a session; open_and_list always sets it.
  std::unique_ptr<CliTorrentSession> session;
  torrent::ListedTorrent torrent;
};

// "3 minutes", "45 seconds", "0.3 seconds".
std::string wait_text(std::chrono::milliseconds limit) {
  // Whole minutes are worded as minutes and the rest as seconds: 180000 ms gives "3 minutes",
  // 60000 ms "1 minute", 90000 ms "90 seconds". 0 ms also divides evenly, and the first test keeps
  // it from reading "0 minutes".
  if (limit >= 1min && limit % 1min == 0ms) {
    const auto minutes = limit / 1min;
    return fmt::format("{} minute{}", minutes, minutes == 1 ? "" : "s");
  }
  // {:g} drops trailing zeros, so 45.0 prints as 45 and 0.3 stays 0.3.
  const double seconds = std::chrono::duration<double>(limit).count();
  return fmt::format("{:g} second{}", seconds, seconds == 1 ? "" : "s");
}

// The session stays in a local until the last line, so an error return after the opening drops it
// together with its home; success moves it into the Listing.
std::expected<Listing, CommandError> open_and_list(const std::string& source_text, const torrent::SessionOpener& open,
                                                   std::chrono::milliseconds limit, bool json, Console& console) {
  auto session = open_torrent_session(open);
  if (!session) return std::unexpected(std::move(session.error()));
  auto source = read_torrent_source(source_text);
  if (!source) return std::unexpected(std::move(source.error()));
  report_dropped_trackers(*source, json, console);
  const bool magnet = source->kind == torrent::TorrentSource::Kind::Magnet;
  // Asking the peers for the file list may take the whole wait: said before it begins, on the
  // error stream (standard output stays the command's result). With --json the events are all
  // there is, and the error stream stays empty.
  const std::string shown = terminal::escape_controls(source_text);
  if (magnet && !json) {
    console.err(
        fmt::format("waiting up to {} for the peers of {} to send its file list\n", wait_text(limit), shown));
  }
  // `**session` goes through the expected and the unique_ptr to the CliTorrentSession, whose arrow
  // operator gives the TorrentSession. The limit is the same one the notice above has named.
  auto listed = (**session)->list(*source, limit);
  // For a magnet link, running out of time is reworded to name the link and the length of the
  // wait; other errors keep their general text.
  if (!listed && magnet && listed.error().kind == torrent::TorrentError::Kind::NoFileList) {
    return std::unexpected(failure(fmt::format("no peer sent the file list of {} in {}", shown, wait_text(limit))));
  }
  if (!listed) return std::unexpected(failure(listed.error()));
  return Listing{std::move(*session), std::move(*listed)};
}

std::uint64_t whole_speed(double rate) {
  if (!(rate > 0)) return 0;
  // The largest 64-bit value has no exact double and rounds up to 2^64, so the test must be >=.
  // With > a rate of exactly 2^64 would reach the cast and not fit.
  if (rate >= static_cast<double>(std::numeric_limits<std::uint64_t>::max())) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return static_cast<std::uint64_t>(rate);
}

void print_progress(const torrent::TorrentStatus& status, bool json, Console& console) {
  const char* phase = torrent::phase_name(status.phase);
  if (json) {
    console.print_json({{"event", "progress"},
                        {"phase", phase},
                        {"downloaded", status.downloaded},
                        {"size", status.size},
                        {"speed", whole_speed(status.download_rate)},
                        {"peers", status.peers},
                        {"peers_seen", status.peers_seen}});
    return;
  }
  // The carriage return rewrites the same line, and the trailing blanks cover the end of a longer
  // line before it. No newline follows, so the next printer has to end the line first, as
  // torrent_get does.
  console.err(fmt::format("\r{} {} / {}  {:.0f} KB/s  peers {}/{}      ", phase, status.downloaded, status.size,
                          status.download_rate / 1024, status.peers, status.peers_seen));
}

}  // namespace

asio::awaitable<CommandResult> torrent_create(const TorrentCreate& command, bool json, CommandContext& context) {
  // The torrent is built in memory before the output is opened. "wb" empties an existing file, so
  // a failure here leaves that file as it was.
  auto created = torrent::create_torrent(command.path);
  if (!created) co_return std::unexpected(CommandError{created.error().message, created.error().causes, false});
  {
    const auto write_failure = [&] {
      return CommandError{fmt::format("error writing {}", quoted_path(command.output.string())),
                          {std::error_code(errno, std::generic_category()).message()}, false};
    };
    // The unique_ptr closes the file at the end of this block, before the result is printed, and
    // doesn't call fclose for a null handle.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(command.output.c_str(), "wb"), &std::fclose);
    if (!file) co_return std::unexpected(write_failure());
    // fwrite may only fill the stdio buffer, so a full disk can show up first in fflush. Both are
    // tested before the file is reported as written.
    if (std::fwrite(created->bytes.data(), 1, created->bytes.size(), file.get()) != created->bytes.size() ||
        std::fflush(file.get()) != 0) {
      co_return std::unexpected(write_failure());
    }
  }
  if (json) {
    context.console->print_json({{"info_hash", created->info_hash}, {"path", command.output.string()}});
  } else {
    context.console->out(fmt::format("{}  {}\n", created->info_hash, command.output.string()));
  }
  co_return CommandResult{};
}

// A .torrent file is read without a session (its threads, sockets and folder are most of the
// command's time); a magnet link needs one to ask the peers.
std::expected<Listing, CommandError> list_for_info(const std::string& source_text, const torrent::SessionOpener& open,
                                                   std::chrono::milliseconds limit, bool json, Console& console) {
  if (!torrent::magnet_from_text(source_text)) {
    auto source = read_torrent_source(source_text);
    if (!source) return std::unexpected(std::move(source.error()));
    report_dropped_trackers(*source, json, console);
    auto listed = torrent::TorrentSession::list_bytes(source->data);
    if (!listed) return std::unexpected(failure(listed.error()));
    // The null session tells torrent_info that there is nothing to stop.
    return Listing{nullptr, std::move(*listed)};
  }
  return open_and_list(source_text, open, limit, json, console);
}

asio::awaitable<CommandResult> torrent_info(const TorrentInfo& command, bool json, CommandContext& context) {
  auto listing = list_for_info(command.source, context.open_torrent_session, context.torrent_listing_limit, json,
                               *context.console);
  if (!listing) co_return std::unexpected(std::move(listing.error()));
  const auto& listed = listing->torrent;
  const auto size = torrent::content_size(listed);
  if (json) {
    nlohmann::json files = nlohmann::json::array();
    // The index counts padding files although they aren't shown, because torrent_get takes its
    // numbers as positions in this same list. With padding at 1, the output shows 0 and 2.
    for (std::size_t i = 0; i < listed.files.size(); ++i) {
      const auto& file = listed.files[i];
      if (file.padding) continue;
      files.push_back({{"index", i}, {"path", file.path}, {"size", file.length}});
    }
    context.console->print_json(
        {{"files", std::move(files)}, {"info_hash", listed.info_hash}, {"name", listed.name}, {"size", size}});
  } else {
    // The names are the torrent's own: escaped, they can't steer the terminal.
    std::string text =
        fmt::format("{}  {}  {} bytes\n", terminal::escape_controls(listed.name), listed.info_hash, size);
    for (std::size_t i = 0; i < listed.files.size(); ++i) {
      const auto& file = listed.files[i];
      if (!file.padding) text += fmt::format("{:>4}  {:>14}  {}\n", i, file.length, terminal::escape_controls(file.path));
    }
    context.console->out(text);
  }
  if (listing->session) (*listing->session)->stop();
  co_return CommandResult{};
}

asio::awaitable<CommandResult> torrent_get(const TorrentGet& command, bool json, CommandContext& context) {
  Console& console = *context.console;
  auto listing = open_and_list(command.source, context.open_torrent_session, context.torrent_listing_limit, json,
                               *context.console);
  if (!listing) co_return std::unexpected(std::move(listing.error()));
  // Dereferenced without a test because a Listing from open_and_list always has a session.
  auto& session = *listing->session;
  const auto& listed = listing->torrent;

  // A number that names no file would download nothing and end as if done.
  if (command.files) {
    for (const auto number : *command.files) {
      // Numbers start at 0. The size test has to stand first: it keeps the index in range when
      // `padding` is read.
      if (number < listed.files.size() && !listed.files[number].padding) continue;
      session->stop();
      co_return std::unexpected(failure(fmt::format(
          "the torrent has no file numbered {}: torrent-info lists its files with their numbers", number)));
    }
  }

  // This check and the one on the torrent bytes stand before add(), so a refusal comes before the
  // download is started.
  const auto existing = torrent::file_paths(listed, command.output);
  if (!existing.empty() && !command.use_existing) {
    session->stop();
    co_return std::unexpected(failure(fmt::format(
        "files of the torrent are already there ({}, first: {}); add --use-existing to use them, or choose "
        "another folder with -o",
        existing.size(), existing.front().string())));
  }
  const auto folder = torrent::output_folder(listed, command.output);
  if (auto problem = torrent::check_torrent_bytes(listed.torrent_bytes)) co_return std::unexpected(failure(*problem));

  // A magnet link is downloaded from the torrent bytes its listing brought back, not from the link
  // again, and the peers in that listing are handed on to the download.
  torrent::AddOptions options;
  options.folder = folder;
  options.files = command.files;
  options.peers = listed.peers;
  const auto hash = session->add(listed.torrent_bytes, options);
  if (!hash) co_return std::unexpected(failure(hash.error()));

  // Taken after the listing, so the wait for a file list doesn't count towards command.seconds.
  const auto start = std::chrono::steady_clock::now();
  asio::steady_timer timer(co_await asio::this_coro::executor);
  // The status is read ten times a second, so the end is seen at once; progress is shown once a
  // second and at the end.
  auto shown_at = start;
  for (;;) {
    timer.expires_after(100ms);
    co_await timer.async_wait(asio::use_awaitable);
    const auto status = session->status(*hash);
    if (!status) co_return std::unexpected(failure(status.error()));
    const bool finished = status->phase == torrent::TorrentPhase::Finished;
    // shown_at begins at `start`, so the first line comes after about a second, or earlier if the
    // download ends sooner. `finished` forces a last line with the final numbers.
    if (finished || std::chrono::steady_clock::now() - shown_at >= 1s) {
      print_progress(*status, json, console);
      shown_at = std::chrono::steady_clock::now();
    }
    // Tested before the error and the time limit, so a download that completes in the very pass
    // where its time runs out is reported as done.
    if (finished) {
      if (json) {
        console.print_json({{"event", "done"}, {"path", folder.string()}, {"size", status->size}});
      } else {
        console.err("\n");
        console.out(fmt::format("saved in {}\n", folder.string()));
      }
      // The engine's hidden part file stays in the user's folder otherwise.
      (void)session->finish(*hash);
      session->stop();
      co_return CommandResult{};
    }
    if (status->error) co_return std::unexpected(failure(*status->error));
    // Whole seconds, rounded down: 4.9 s counts as 4, so a limit of 5 waits for five full seconds.
    // A limit of 0 is reached in the first pass, after about 100 ms.
    const auto elapsed = [&] {
      return static_cast<std::uint64_t>(
          std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count());
    };
    if (command.seconds && elapsed() >= *command.seconds) {
      // The time is read again after the pause, which may itself take a while, so a limit of 5 can
      // be reported as 6 s. The byte count is still the one read before the pause.
      if (auto paused = session->pause(*hash); !paused) co_return std::unexpected(failure(paused.error()));
      const auto seconds = elapsed();
      if (json) {
        console.print_json({{"event", "stopped"}, {"downloaded", status->downloaded}, {"seconds", seconds}});
      } else {
        console.err("\n");
        console.out(fmt::format("stopped after {} s; {} bytes there\n", seconds, status->downloaded));
      }
      (void)session->finish(*hash);
      session->stop();
      co_return CommandResult{};
    }
  }
}

// nullopt means the command is not a torrent command, while a failed torrent command comes back as
// a set value holding an error. The coroutines keep references to `cli` and `context`, so both
// must live until the result is awaited.
asio::awaitable<std::optional<CommandResult>> run_torrent_command(const Cli& cli, CommandContext& context) {
  if (const auto* command = std::get_if<TorrentCreate>(&cli.command)) co_return co_await torrent_create(*command, cli.json, context);
  if (const auto* command = std::get_if<TorrentInfo>(&cli.command)) co_return co_await torrent_info(*command, cli.json, context);
  if (const auto* command = std::get_if<TorrentGet>(&cli.command)) co_return co_await torrent_get(*command, cli.json, context);
  co_return std::nullopt;
}

}  // namespace cli
