#pragma once
// The six MCP tools: their table (name, description, input schema, annotations) and their
// handlers. Every handler sends at most one request to the running program and gives a text or an
// error text (wrong arguments too, so that the assistant can correct them); only a tool that does
// not exist is a protocol error (UnknownTool). Calls keep no state between them and may run on
// several threads at once.

#include "mcp/tool_args.h"

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace json {
class Value;
}

namespace mcp {

class AppChannel;

struct ToolEntry {
  std::string_view name;
  std::string_view description;
  std::string_view input_schema;  // compact JSON
  std::string_view annotations;   // compact JSON
};

struct ToolOutcome {
  std::string text;
  bool is_error = false;
};

// No tool of that name: JSON-RPC error -32602 with this message.
struct UnknownTool {
  std::string message;
};

class ToolServer {
 public:
  explicit ToolServer(std::shared_ptr<AppChannel> channel);

  [[nodiscard]] const std::vector<ToolEntry>& tools() const { return tools_; }
  // `arguments` is the call's argument value (an empty object when the call had none). Blocks the
  // calling thread while the program is asked.
  std::expected<ToolOutcome, UnknownTool> call(std::string_view name, const json::Value& arguments) const;

 private:
  std::shared_ptr<AppChannel> channel_;
  std::vector<ToolEntry> tools_;
};

// list_downloads' own work on the program's reply: status and search filters, newest first, limit.
std::expected<std::string, std::string> list_result(std::string_view reply, const ListArgs& args);
// The address that add_download accepts (trimmed), or the error text for the assistant.
std::expected<std::string, std::string> accepted_address(std::string_view url);

}  // namespace mcp
