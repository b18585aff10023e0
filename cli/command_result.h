#pragma once
// How a command ends: success, an error with a message (and causes) that the entry writes as the
// final error, or Reported when the command already wrote its own account of the failure.

#include <expected>
#include <string>
#include <vector>

namespace cli {

struct CommandError {
  std::string message{};
  std::vector<std::string> causes{};  // outermost first
  bool reported = false;              // the command wrote its failure itself; nothing more is printed

  static CommandError reported_error() { return CommandError{"reported", {}, true}; }
};

using CommandResult = std::expected<void, CommandError>;

// The neutral answer of commands whose subsystem is not part of this build yet.
inline constexpr const char* kNotAvailable = "this command is not available yet";

// Text mode: "Error: {message}", and with causes an empty line, "Caused by:" and the causes
// indented (numbered from 0 when there are two or more), ending in a line feed.
[[nodiscard]] std::string error_report_text(const CommandError& error);
// JSON mode: the message and each cause joined by ": ".
[[nodiscard]] std::string error_report_json_message(const CommandError& error);

}  // namespace cli
