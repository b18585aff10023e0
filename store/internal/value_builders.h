#pragma once
// Building json::Value trees for the writers.

#include <charconv>
#include <concepts>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/json_value.h"

namespace store::detail {

inline json::Value null_value() { return json::Value::null({}); }
inline json::Value bool_value(bool b) { return json::Value::boolean(b, {}); }
// Undecodable bytes become U+FFFD, so the file stays readable.
json::Value text_value(std::string_view s);
// Lossless; see stored_text.h.
json::Value path_value(const std::filesystem::path& p);
// Shortest text that reads back to the same float; null when not finite.
json::Value f32_value(float f);
template <std::integral T>
json::Value number_value(T n) {
  return json::Value::number(std::to_string(n), {});
}
inline json::Value array_value(std::vector<json::Value> items) { return json::Value::array(std::move(items), {}); }

class ObjectBuilder {
 public:
  ObjectBuilder& add(std::string key, json::Value value) {
    members_.push_back(json::Member{std::move(key), {}, std::move(value)});
    return *this;
  }
  [[nodiscard]] json::Value build() { return json::Value::object(std::move(members_), {}); }

 private:
  std::vector<json::Member> members_;
};

template <class T, class F>
json::Value optional_value(const std::optional<T>& o, F write) {
  return o ? write(*o) : null_value();
}
template <class T, class F>
json::Value list_value(const std::vector<T>& list, F write) {
  std::vector<json::Value> items;
  items.reserve(list.size());
  for (const T& x : list) items.push_back(write(x));
  return array_value(std::move(items));
}

}  // namespace store::detail
