#pragma once
// Reading a record from a JSON object or array, the one shape behind every record of the module:
// unknown members skipped, a member given twice refused, fields by name or by position.

#include "core/json_read.h"
#include "core/json_value.h"

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <span>
#include <string_view>
#include <vector>

namespace mcp::internal {

struct RecordShape {
  std::string_view name;                   // "ListArgs": named "struct ListArgs" in messages
  std::span<const std::string_view> fields;  // JSON names in declaration order
  std::size_t required_positions = 0;      // how many leading values the array form needs
  bool members_by_key = false;             // read object members in key order, not as written
  // A short array form's error counts every field ("with 5 elements"), not the required positions.
  bool length_counts_every_field = false;
};

// Calls `read_field(index, value)` for every known member (or position) and gives which fields
// were met. Failures carry the position of the offending value.
using FieldReader = std::function<std::expected<void, json::Error>(std::size_t, const json::Value&)>;
std::expected<std::vector<bool>, json::Error> read_record(const json::Value& value, const RecordShape& shape,
                                                          const FieldReader& read_field);

// Field readers: store a read value, or pass its failure on.
using Field = std::expected<void, json::Error>;
template <class T>
Field assign(std::expected<T, json::Error> read, T& out) {
  if (!read) return std::unexpected(std::move(read.error()));
  out = std::move(*read);
  return {};
}
inline json::read::Read<std::optional<std::string>> optional_text(const json::Value& v) {
  return json::read::optional(v, json::read::text);
}

// "missing field `{name}`" at the end of `value`.
json::Error missing(const json::Value& value, std::string_view field);

}  // namespace mcp::internal
