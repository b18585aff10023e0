/*
 * Turns the command specs into the text of help pages, usage lines and usage errors; it returns
 * strings and prints nothing. render_help gathers rows for commands, arguments and options, finds
 * one column width for all of them, and then appends the sections that have rows. Help and errors
 * get their usage line from the same function, so the two agree.
 */
#include "cli/parser.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace cli {
namespace {

struct Row {
  std::string left;
  std::string right;
};

std::string option_left(const ArgSpec& a) {
  // Without a short name, six spaces stand where `  -o, ` would be, so the long names line up.
  std::string left = a.short_name ? fmt::format("  -{}, --{}", a.short_name, a.long_name)
                                  : fmt::format("      --{}", a.long_name);
  if (a.kind != ValueKind::Flag) left += fmt::format(" <{}>", a.value_name);
  return left;
}

std::string arg_help(const ArgSpec& a) {
  std::string text = a.help;
  if (a.default_text) text += fmt::format(" [default: {}]", *a.default_text);
  if (a.kind == ValueKind::OnOff) text += " [possible values: on, off]";
  return text;
}

void append_section(std::string& out, std::string_view title, const std::vector<Row>& rows, std::size_t width) {
  if (rows.empty()) return;
  out += fmt::format("\n{}:\n", title);
  for (const auto& r : rows) {
    if (r.right.empty()) {
      out += r.left + "\n";
    } else {
      out += fmt::format("{:<{}}  {}\n", r.left, width, r.right);
    }
  }
}

}  // namespace

// A null command means the root. Required options are written out because `[OPTIONS]` alone would
// hide that they must be given.
std::string usage_line(const CommandSpec& root, const CommandSpec* command) {
  std::string out(kProgramName);
  if (!command) return out + " [OPTIONS] <COMMAND>";
  out += " " + command->name;
  if (command->name == "help") {
    for (const auto& a : command->args) out += " " + arg_form(a);
    return out;
  }
  out += " [OPTIONS]";
  for (const auto& a : command->args) {
    if (!a.positional && a.required) out += " " + arg_form(a);
  }
  for (const auto& a : command->args) {
    if (a.positional) out += " " + arg_form(a);
  }
  (void)root;
  return out;
}

std::string render_help(const CommandSpec& root, const CommandSpec* command, bool long_help) {
  const bool is_root = command == nullptr;
  const CommandSpec& c = is_root ? root : *command;
  std::vector<Row> commands, arguments, options;
  if (is_root) {
    for (const auto& sub : root.commands) commands.push_back({"  " + sub.name, sub.about});
  }
  for (const auto& a : c.args) {
    if (a.positional) {
      arguments.push_back({"  " + arg_form(a), arg_help(a)});
    } else {
      options.push_back({option_left(a), arg_help(a)});
    }
  }
  // The `help` command takes neither `-h` nor the global options, so its page lists none.
  if (c.name != "help") {
    if (!is_root) {
      for (const auto& a : root.args) {
        if (a.global) options.push_back({option_left(a), arg_help(a)});
      }
    }
    std::string help_text = "Print help";
    if (is_root) help_text = long_help ? "Print help (see a summary with '-h')" : "Print help (see more with '--help')";
    options.push_back({"  -h, --help", help_text});
    if (is_root) options.push_back({"  -V, --version", "Print version"});
  }
  std::size_t width = 0;
  for (const auto* rows : {&commands, &arguments, &options}) {
    // size() counts bytes while fmt pads by display width; the two agree as long as names and
    // forms are ASCII.
    for (const auto& r : *rows) width = std::max(width, r.left.size());
  }
  // long_help matters for the root alone: a command's page is the same for `-h` and `--help`.
  std::string out = (is_root && long_help) ? root.long_about : c.about;
  out += fmt::format("\n\nUsage: {}\n", usage_line(root, command));
  append_section(out, "Commands", commands, width);
  append_section(out, "Arguments", arguments, width);
  append_section(out, "Options", options, width);
  return out;
}

// Pass the command once its name is known, so that the error shows that command's usage; null
// shows the root's.
std::string format_usage_error(const std::string& message, const CommandSpec* command, bool with_usage) {
  const auto& root = root_command();
  std::string out = fmt::format("error: {}\n", message);
  if (with_usage) out += fmt::format("\nUsage: {}\n", usage_line(root, command));
  out += "\nFor more information, try '--help'.\n";
  return out;
}

}  // namespace cli
