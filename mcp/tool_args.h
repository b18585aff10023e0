#pragma once
// The argument records of the MCP tools: each has a reader for a tool call's `arguments` and the
// JSON Schema (draft 2020-12) that the tool list publishes for it. Readers are strict about kinds
// (null is not a boolean, 1.5 is not an id) and skip members they do not know; an optional text or
// number given as null counts as left out, as older clients send it. Pure, any thread.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace json {
class Value;
}

namespace mcp {

struct ListArgs {
  std::optional<std::string> status;
  std::optional<std::string> search;
  std::optional<std::uint64_t> limit;
};

struct AddArgs {
  std::string url;
  std::optional<std::string> folder;
  std::optional<std::string> file_name;
  bool later = false;
};

struct IdsArgs {
  std::vector<std::uint64_t> ids;
};

struct RemoveArgs {
  std::vector<std::uint64_t> ids;
  bool delete_files = false;
};

// The reader's message on failure, naming the argument: "missing field `url`", "`limit`: invalid
// value: integer `-1`, expected u64" (no position: arguments arrive parsed).
std::expected<ListArgs, std::string> read_list_args(const json::Value& arguments);
std::expected<AddArgs, std::string> read_add_args(const json::Value& arguments);
std::expected<IdsArgs, std::string> read_ids_args(const json::Value& arguments);
std::expected<RemoveArgs, std::string> read_remove_args(const json::Value& arguments);

// Compact JSON, members sorted by key. Made once per process.
std::string_view list_args_schema();
std::string_view add_args_schema();
std::string_view ids_args_schema();
std::string_view remove_args_schema();
// The schema of a tool without arguments: an object with no properties.
std::string_view no_args_schema();

}  // namespace mcp
