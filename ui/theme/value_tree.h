#pragma once
// The value tree every theme file becomes, whatever its format: the project's JSON value (null,
// booleans, numbers that keep their text, texts, lists, tables). Tables are walked in byte order
// of their keys.
#include <string>
#include <string_view>
#include <vector>

#include "core/json_value.h"

namespace themefile {

using Value = json::Value;

// The members of a table in ascending byte order of their keys; empty for other values.
[[nodiscard]] std::vector<const json::Member*> sorted_members(const Value& table);
// The compact JSON form used in problem texts: "text", 12, true, null, [..], {"k":v} (keys sorted).
[[nodiscard]] std::string compact_json(const Value& value);
[[nodiscard]] bool is_table(const Value& v);
[[nodiscard]] const std::string* text_of(const Value* v);

// Builders for converted schemes.
[[nodiscard]] Value text_value(std::string text);
[[nodiscard]] Value table_value(std::vector<std::pair<std::string, Value>> members);

}  // namespace themefile
