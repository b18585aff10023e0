/*
 * Builds ToolError values through small factories that fill only the fields their kind needs, and
 * turns one back into a single line of text in describe. The tool's name and the message are
 * stored apart and joined only there, so operator== can compare the parts.
 */
#include "tools/process/tool_error.h"

#include <fmt/format.h>

namespace proc {

ToolError ToolError::adapter(const net::AdapterError& error) {
  return {Kind::Adapter, {}, net::display_adapter_error(error), error};
}

ToolError ToolError::bad_argument() { return {Kind::BadArgument, {}, {}}; }

ToolError ToolError::timed_out(std::string tool) { return {Kind::TimedOut, std::move(tool), {}}; }

ToolError ToolError::too_long(std::string tool) { return {Kind::TooLong, std::move(tool), {}}; }

ToolError ToolError::failed(std::string tool, std::string message) {
  return {Kind::Failed, std::move(tool), std::move(message)};
}

ToolError ToolError::not_web(std::string address) { return {Kind::NotWeb, {}, std::move(address)}; }

bool ToolError::operator==(const ToolError& other) const {
  return kind == other.kind && tool == other.tool && message == other.message;
}

ToolError ToolError::start(std::string what, const std::error_code& error) {
  // The system error is kept as text only; its number and category are dropped here.
  return {Kind::Start, std::move(what), error.message()};
}

std::string describe(const ToolError& error) {
  switch (error.kind) {
    case ToolError::Kind::Adapter:
      return error.message;
    case ToolError::Kind::BadArgument:
      return "an argument contains a line break or NUL";
    case ToolError::Kind::Start:
      return fmt::format("could not start {}: {}", error.tool, error.message);
    case ToolError::Kind::TimedOut:
      return fmt::format("{} took too long and was stopped", error.tool);
    case ToolError::Kind::TooLong:
      return fmt::format("{} wrote too much and was stopped", error.tool);
    case ToolError::Kind::Failed:
      return fmt::format("{} failed: {}", error.tool, error.message);
    case ToolError::Kind::NotWeb:
      return fmt::format("not an http or https address: {}", error.message);
  }
  // Reached only if `kind` holds a value outside the enum, as each enumerator returns above; a new
  // one needs its own case or its text comes out empty.
  return {};
}

}  // namespace proc
