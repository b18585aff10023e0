/*
 * Checks a value's kind before handing out its content: scalars are copied, an array is lent by
 * pointer, and a mismatch becomes an error with a position.
 */
#include "core/json_read.h"

namespace json::read {

Read<bool> boolean(const Value& v) {
  if (auto b = v.as_bool()) return *b;
  return failure(invalid_type(v, "a boolean"), v);
}

Read<std::string> text(const Value& v) {
  if (const std::string* s = v.as_string()) return *s;
  return failure(invalid_type(v, "a string"), v);
}

Read<const std::vector<Value>*> tuple(const Value& v, std::size_t n) {
  const std::string expected = "a tuple of size " + std::to_string(n);
  if (v.kind() != Value::Kind::Array) return failure(invalid_type(v, expected), v);
  if (v.items().size() < n) {
    return failure("invalid length " + std::to_string(v.items().size()) + ", expected " + expected, v);
  }
  // With n = 2 and three items, the error is placed at items()[2].
  if (v.items().size() > n) return failure("trailing characters", v.items()[n]);
  // The pointer refers to the array held by `v`, so it must not outlive `v`.
  return &v.items();
}

}  // namespace json::read
