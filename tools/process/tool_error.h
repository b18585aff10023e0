#pragma once
// What can go wrong preparing or running an external tool, and its one-line text.

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

#include "engine/net/adapter_error.h"

namespace proc {

struct ToolError {
  enum class Kind : std::uint8_t {
    Adapter,      // `message`: the adapter error's own text
    BadArgument,  // "an argument contains a line break or NUL"
    Start,        // "could not start {what}: {system error}"
    TimedOut,     // "{tool} took too long and was stopped"
    TooLong,      // "{tool} wrote too much and was stopped" (its output passed the reader's bound)
    Failed,       // "{tool} failed: {message}"
    NotWeb,       // "not an http or https address: {message}"
  };
  Kind kind = Kind::Failed;
  std::string tool;     // the tool's short name, or what could not be started
  std::string message;  // Adapter and Failed; the system error's text for Start
  // Adapter: the failure itself, so that the user's text can be made in the UI language.
  std::optional<net::AdapterError> adapter_error;

  // Out of line: made here, their copies of the adapter error would be instantiated by every unit
  // that includes this header.
  static ToolError adapter(const net::AdapterError& error);
  static ToolError bad_argument();
  static ToolError start(std::string what, const std::error_code& error);
  static ToolError timed_out(std::string tool);
  static ToolError too_long(std::string tool);
  static ToolError failed(std::string tool, std::string message);
  static ToolError not_web(std::string address);
  // Equal kinds and texts; an adapter failure is told by its English text in `message`.
  bool operator==(const ToolError& other) const;
};

[[nodiscard]] std::string describe(const ToolError& error);

}  // namespace proc
