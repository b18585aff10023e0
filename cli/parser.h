#pragma once
// The command-line parser of command-line mode: the argument words against the grammar
// (cli/grammar.h), with help, version and error pages. Pure; any thread.

#include "cli/command.h"
#include "cli/grammar.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace cli {

// One typed value of an argument, as its ValueKind makes it.
using Value = std::variant<std::string, std::filesystem::path, url::Url, std::uint64_t, verify::Hash, dns::DnsConfig,
                           bool>;

// What a successful parse hands on: the chosen command's name and each argument's values by id,
// defaults filled in, lists in command-line order.
struct Matches {
  bool json = false;
  std::string command{};
  std::map<std::string, std::vector<Value>, std::less<>> values{};
};

// A parse that ends the process: help, version or an error, with where it goes and the status.
struct ParseExit {
  int status = 0;
  bool to_stdout = false;
  std::string text{};
};

// `args` are the words after the program name. Gives the matches or the page to print.
[[nodiscard]] std::variant<Matches, ParseExit> parse_arguments(const std::vector<std::string>& args);
// Fills the command's record from the matches; a usage error text when a field has no value.
[[nodiscard]] std::expected<CliCommand, std::string> read_command(const Matches& matches);
// Both steps: the parsed command line, or the page to print.
[[nodiscard]] std::variant<Cli, ParseExit> parse_command_line(const std::vector<std::string>& args);

// Help pages and usage lines. `command` is null for the root.
[[nodiscard]] std::string usage_line(const CommandSpec& root, const CommandSpec* command);
[[nodiscard]] std::string render_help(const CommandSpec& root, const CommandSpec* command, bool long_help);
// "error: {message}", then (with usage) the usage of the command concerned, then the hint line.
[[nodiscard]] std::string format_usage_error(const std::string& message, const CommandSpec* command,
                                             bool with_usage = true);

}  // namespace cli
