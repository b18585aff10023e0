/*
 * Reads a float, a path or a named variant out of a json::Value, giving either the value or a
 * failure tied to the value at fault.
 */
#include "store/internal/record_reader.h"

#include <cmath>
#include <limits>

#include "store/internal/stored_text.h"

namespace store::detail {

Read<float> f32(const json::Value& v) {
  if (v.kind() != json::Value::Kind::Number) return failure(json::invalid_type(v, "f32"), v);
  const auto d = v.as_double();
  const bool negative = v.number_text().starts_with('-');
  constexpr float kInf = std::numeric_limits<float>::infinity();
  // A number past the float range becomes an infinity with its text's sign and does not fail: 1e39
  // reads as +inf, -1e39 as -inf. The range test also keeps the cast below defined.
  if (!d || std::fabs(*d) > std::numeric_limits<float>::max()) return negative ? -kInf : kInf;
  return static_cast<float>(*d);
}

Read<std::filesystem::path> path(const json::Value& v) {
  const std::string* s = v.as_string();
  if (s == nullptr) return failure(json::invalid_type(v, "path string"), v);
  if (auto p = path_from_text(*s)) return std::move(*p);
  return failure(json::invalid_value(v, "path string"), v);
}

Read<std::size_t> named(const json::Value& v, std::string_view what, std::span<const std::string_view> names) {
  const std::string* name = nullptr;
  if (v.kind() == json::Value::Kind::String) {
    name = v.as_string();
  } else if (v.kind() == json::Value::Kind::Object) {
    if (v.members().size() != 1) {
      return failure("invalid value: map, expected map with a single key", v);
    }
    if (!v.members()[0].value.is_null()) {
      return failure(json::invalid_type(v.members()[0].value, "unit variant"), v.members()[0].value);
    }
    name = &v.members()[0].key;
  } else {
    return failure(json::invalid_type(v, "enum " + std::string(what)), v);
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The result is the position in `names`, which a caller can cast to its enum. The comparison
    // is exact, so "queued" does not match "Queued".
    if (names[i] == *name) return i;
  }
  return failure(json::unknown_variant(*name, names), v);
}

}  // namespace store::detail
