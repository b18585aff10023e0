#include "ui/theme/value_tree.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace themefile {

std::vector<const json::Member*> sorted_members(const Value& table) {
  std::vector<const json::Member*> out;
  if (table.kind() != Value::Kind::Object) return out;
  for (const auto& m : table.members()) out.push_back(&m);
  std::sort(out.begin(), out.end(), [](const json::Member* a, const json::Member* b) { return a->key < b->key; });
  return out;
}

std::string compact_json(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Null: return "null";
    case Value::Kind::Bool: return *v.as_bool() ? "true" : "false";
    case Value::Kind::Number: return v.number_text();
    case Value::Kind::String: return nlohmann::json(*v.as_string()).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    case Value::Kind::Array: {
      std::string out = "[";
      for (std::size_t i = 0; i < v.items().size(); ++i) out += (i ? "," : "") + compact_json(v.items()[i]);
      return out + "]";
    }
    case Value::Kind::Object: {
      std::string out = "{";
      bool first = true;
      for (const json::Member* m : sorted_members(v)) {
        out += (first ? "" : ",") + nlohmann::json(m->key).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
               ":" + compact_json(m->value);
        first = false;
      }
      return out + "}";
    }
  }
  return "null";
}

bool is_table(const Value& v) { return v.kind() == Value::Kind::Object; }

const std::string* text_of(const Value* v) { return v ? v->as_string() : nullptr; }

Value text_value(std::string text) { return Value::string(std::move(text), {}); }

Value table_value(std::vector<std::pair<std::string, Value>> members) {
  std::vector<json::Member> out;
  for (auto& [key, value] : members) out.push_back(json::Member{std::move(key), {}, std::move(value)});
  return Value::object(std::move(out), {});
}

}  // namespace themefile
