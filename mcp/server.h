#pragma once
// MCP over newline-delimited JSON-RPC 2.0 on a pair of file descriptors (standard input and
// output in the program): the initialisation handshake with the server information, the tool
// list and tool calls. Tool calls run on a pool of threads, so a call waiting for the program
// does not hold up the others; the next message is read only while few calls are in flight.
// Answers are written whole, one line each.

#include "core/version.h"

#include <expected>
#include <string>
#include <string_view>

namespace mcp {

class ToolServer;

inline constexpr std::string_view kVersion = build::kVersion;
inline constexpr std::string_view kServerName = "zarodownload";

// Serves until the input ends (success, after the calls in flight have answered) or fails: the
// input ended or broke before initialisation completed, or the output cannot be written. Requests
// other than ping before the initialize request, malformed messages and lines over 4 MiB are
// answered with an error and serving goes on. The error is a description for "Error: {}".
std::expected<void, std::string> serve(int in_fd, int out_fd, const ToolServer& tools);

}  // namespace mcp
