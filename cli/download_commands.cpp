#include "cli/download_commands.h"
#include "errors/error_texts.h"

#include "cli/grammar.h"
#include "cli/value_parsers.h"
#include "core/runtime.h"
#include "engine/files/state.h"
#include "engine/files/state_load.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <string>

#include <system_error>
#include <utility>

namespace cli {
namespace {

CommandResult not_available() { return std::unexpected(CommandError{kNotAvailable, {}, false}); }

// The output as a path from the root, without "." steps: the state file records the target, and a
// relative one would tie `resume` to the folder `get` ran in. A trailing separator stays (a folder).
// Kept as given when the working folder can't be read.
std::filesystem::path from_root(const std::filesystem::path& output) {
  std::error_code no_working_folder;
  const auto whole = std::filesystem::absolute(output, no_working_folder);
  if (no_working_folder) return output;
  std::filesystem::path out;
  for (const auto& part : whole) {
    if (part != ".") out /= part;
  }
  return out;
}

// A state file of an older get names its target relative to the folder that get ran in, and only
// from there does that name lead to the state file: said with that folder, rather than the engine's
// word that the state file does not belong to its file.
std::optional<std::string> run_elsewhere(const std::filesystem::path& state_file, const std::filesystem::path& target) {
  if (!target.is_relative() || std::ranges::count(target, "..") != 0) return std::nullopt;
  // The engine's comparison: links resolved.
  std::error_code ec;
  const auto state_here = std::filesystem::weakly_canonical(std::filesystem::absolute(state_file, ec), ec);
  const auto named = std::filesystem::weakly_canonical(std::filesystem::absolute(state::state_file_path(target), ec), ec);
  if (ec || named == state_here) return std::nullopt;
  auto ran_in = state_here.parent_path();
  for (const auto& part : target.parent_path()) {
    if (part != "." && !part.empty()) ran_in = ran_in.parent_path();
  }
  return "cannot resume: " + state_file.string() + " names its file " + target.string() + " from the folder get ran in: " +
         "run resume in " + ran_in.string();
}

// A state file whose part file is gone holds nothing to continue: said with the part file and the
// get that starts the download again, instead of the engine's bare "No such file" (nothing is
// sent before). A finished file of the full size counts: the engine checks it and completes.
std::optional<std::string> part_file_gone(const std::filesystem::path& state_file, const state::ResumeState& record) {
  const auto part = state::part_file_path(record.dest);
  std::error_code ec;
  if (std::filesystem::exists(part, ec) || ec) return std::nullopt;
  const auto target_size = std::filesystem::file_size(record.dest, ec);
  if (!ec && target_size == record.size) return std::nullopt;
  return fmt::format("cannot resume {}: its part file {} is gone; download it again with {} get \"{}\" -o \"{}\"",
                     state_file.string(), part.string(), kProgramName, record.url.href(), record.dest.string());
}

}  // namespace

download::DownloadOptions download_options(std::uint32_t connections) {
  auto options = download::default_options();
  options.connections = connections;
  // A small file finishes before its first state write; a get killed within that moment starts over.
  options.first_state_save = std::chrono::milliseconds(250);
  return options;
}

net::AdapterChoice adapter_option(const std::optional<std::string>& text) {
  if (!text) return {};
  // The loopback interface counts: it is up, and it reaches the servers on this computer.
  return net::resolve_adapter(*text, net::list_adapters(net::Loopback::Kept));
}

asio::awaitable<download::DownloadOptions> through_debrid(download::DownloadOptions options, const url::Url& address,
                                                          LinkResolver* resolver, bool direct, bool json,
                                                          Console& console) {
  if (direct || resolver == nullptr) co_return options;
  const auto answer = co_await resolver->account_for(address, options);
  if (const auto* failure = std::get_if<AccountFailure>(&answer)) {
    console.err("warning: " + failure->text + "; downloading the address itself\n");
  } else if (const auto* client = std::get_if<DebridClient>(&answer)) {
    if (json) {
      const nlohmann::json event = {{"event", "through"}, {"service", client->name}};
      console.print_json(event);
    } else {
      console.out("through " + client->name + "\n");
    }
    options.unlocker = client->unlocker;
  }
  co_return options;
}

asio::awaitable<CommandResult> get(const Get& command, bool json, CommandContext& context) {
  if (context.downloads == nullptr) co_return not_available();
  auto& runtime = *context.runtime;
  const auto output = from_root(command.output);
  // A name that ends in a slash means a folder, also one that does not exist yet. The one look at
  // the disk is made here, on the command's thread, rather than handed to the blocking pool: this
  // runtime runs only this command, and nothing else waits for its thread before the download
  // starts, while a hand-off would wake a thread and then this task again before the connection.
  std::error_code not_there;
  const bool is_folder =
      (!output.empty() && !output.has_filename()) || std::filesystem::is_directory(output, not_there);
  download::DownloadTarget target = download::TargetFile{output};
  if (is_folder) target = download::TargetFolder{output};

  auto headers = parse_headers(command.headers);
  if (!headers) co_return std::unexpected(CommandError{headers.error(), {}, false});

  // Listing the adapters reads the system's tables: only when one was named.
  net::AdapterChoice adapter;
  if (command.adapter) {
    auto find_adapter = [adapter_text = command.adapter] { return adapter_option(adapter_text); };
    adapter = co_await rt::run_blocking(runtime, std::move(find_adapter));
  }

  auto options = download_options(command.connections);
  options.dns = command.dns;
  options.checksum = command.checksum;
  options.adapter = std::move(adapter);
  options = co_await through_debrid(std::move(options), command.url, context.resolver, command.direct, json,
                                    *context.console);

  download::DownloadRequest request;
  request.target = std::move(target);
  request.headers = std::move(*headers);
  request.address = command.url;
  auto running = context.downloads->start(std::move(request), std::move(options));
  auto timer = context.make_timer();
  co_return co_await watch_download(*running, json, *context.console, *timer);
}

asio::awaitable<CommandResult> resume(const Resume& command, bool json, CommandContext& context) {
  if (context.downloads == nullptr) co_return not_available();
  const auto state_path = command.state;
  auto load_state = [state_path] { return state::load(state_path); };
  auto record = co_await rt::run_blocking(*context.runtime, std::move(load_state));

  if (record) {
    if (auto elsewhere = run_elsewhere(state_path, record->dest)) co_return std::unexpected(CommandError{*elsewhere, {}, false});
    auto look_for_part = [state_path, &record] { return part_file_gone(state_path, *record); };
    if (auto gone = co_await rt::run_blocking(*context.runtime, std::move(look_for_part))) {
      co_return std::unexpected(CommandError{*gone, {}, false});
    }
  }
  auto options = download_options(command.connections);
  // An unreadable state file skips the debrid step; the engine reports it below.
  if (record) {
    options = co_await through_debrid(std::move(options), record->url, context.resolver, command.direct, json,
                                      *context.console);
  }
  auto headers = parse_headers(command.headers);
  if (!headers) co_return std::unexpected(CommandError{headers.error(), {}, false});

  // Reads the state file: blocking.
  auto start_resume = [service = context.downloads, state_path, headers = std::move(*headers),
                       options = std::move(options)]() mutable {
    return service->resume(state_path, std::move(headers), std::move(options));
  };
  auto running = co_await rt::run_blocking(*context.runtime, std::move(start_resume));
  if (!running) co_return std::unexpected(CommandError{errors::user_error_text(running.error()), {}, false});
  auto timer = context.make_timer();
  co_return co_await watch_download(**running, json, *context.console, *timer,
                                    record ? state::downloaded_bytes(*record) : 0);
}

}  // namespace cli
