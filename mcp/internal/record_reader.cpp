/*
 * Matches the members or items of a JSON value to the fields of a shape and hands each match to
 * the caller's field reader, stopping at the first error. The result has one flag per field, in
 * the shape's order. An absent object member is no error here: its flag stays false, and the
 * caller can turn that into an error with missing().
 */
#include "mcp/internal/record_reader.h"

#include <algorithm>
#include <string>

namespace mcp::internal {

std::expected<std::vector<bool>, json::Error> read_record(const json::Value& value, const RecordShape& shape,
                                                          const FieldReader& read_field) {
  const std::string struct_name = "struct " + std::string(shape.name);
  std::vector<bool> met(shape.fields.size(), false);
  if (value.kind() == json::Value::Kind::Object) {
    std::vector<const json::Member*> members;
    for (const auto& member : value.members()) members.push_back(&member);
    // Key order decides which of several errors is met first. The sort is stable, so of two equal
    // keys the one written later is refused. Pointers are sorted, so the value keeps its own
    // order.
    if (shape.members_by_key) {
      std::stable_sort(members.begin(), members.end(), [](auto* a, auto* b) { return a->key < b->key; });
    }
    for (const json::Member* member : members) {
      const auto field = std::find(shape.fields.begin(), shape.fields.end(), member->key);
      if (field == shape.fields.end()) continue;
      const auto index = static_cast<std::size_t>(field - shape.fields.begin());
      if (met[index]) return std::unexpected(json::Error{json::duplicate_field(member->key), member->key_position});
      met[index] = true;
      if (auto read = read_field(index, member->value); !read) return std::unexpected(std::move(read.error()));
    }
    return met;
  }
  if (value.kind() == json::Value::Kind::Array) {
    const auto& items = value.items();
    if (items.size() > shape.fields.size()) {
      return std::unexpected(json::Error{
          "invalid length " + std::to_string(items.size()) + ", expected fewer elements in array", value.position()});
    }
    if (items.size() < shape.required_positions) {
      // With five fields, two of them required, an array of one item is refused as needing 2
      // elements, or 5 when every field counts.
      const std::size_t n = shape.length_counts_every_field ? shape.fields.size() : shape.required_positions;
      return std::unexpected(json::Error{"invalid length " + std::to_string(items.size()) + ", expected " + struct_name +
                                             " with " + std::to_string(n) + (n == 1 ? " element" : " elements"),
                                         value.position()});
    }
    // Fields beyond the last item keep a false flag, as absent members do.
    for (std::size_t i = 0; i < items.size(); ++i) {
      met[i] = true;
      if (auto read = read_field(i, items[i]); !read) return std::unexpected(std::move(read.error()));
    }
    return met;
  }
  return std::unexpected(json::Error{json::invalid_type(value, struct_name), value.position()});
}

json::Error missing(const json::Value& value, std::string_view field) {
  return json::Error{json::missing_field(field), value.position()};
}

}  // namespace mcp::internal
