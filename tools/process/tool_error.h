#pragma once
// What can go wrong preparing or running an external tool, and its one-line text.

#include <cstdint>
#include <string>
#include <system_error>

namespace proc {

struct ToolError {
  enum class Kind : std::uint8_t {
    Adapter,      // `message`: the adapter error's own text
    BadArgument,  // "an argument contains a line break or NUL"
    Start,        // "could not start {what}: {system error}"
    TimedOut,     // "{tool} took too long and was stopped"
    Failed,       // "{tool} failed: {message}"
    NotWeb,       // "not an http or https address: {message}"
  };
  Kind kind = Kind::Failed;
  std::string tool{};     // the tool's short name, or what could not be started
  std::string message{};  // Adapter and Failed; the system error's text for Start

  static ToolError adapter(std::string text) { return {Kind::Adapter, {}, std::move(text)}; }
  static ToolError bad_argument() { return {Kind::BadArgument, {}, {}}; }
  static ToolError start(std::string what, const std::error_code& error);
  static ToolError timed_out(std::string tool) { return {Kind::TimedOut, std::move(tool), {}}; }
  static ToolError failed(std::string tool, std::string message) {
    return {Kind::Failed, std::move(tool), std::move(message)};
  }
  static ToolError not_web(std::string address) { return {Kind::NotWeb, {}, std::move(address)}; }
  bool operator==(const ToolError&) const = default;
};

[[nodiscard]] std::string describe(const ToolError& error);

}  // namespace proc
