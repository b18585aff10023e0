/*
 * Parses TOML with toml++ and copies the result recursively into the module's own value tree, so
 * no toml++ node outlives the call. Tables become objects, arrays keep their order, and numbers
 * are carried as text. Syntax errors are caught here and returned as a message with line and
 * column.
 */
#include "ui/theme/internal/toml_tree.h"

#include <fmt/format.h>

#include <cmath>
#include <sstream>
#include <toml++/toml.h>

namespace themefile::internal {
namespace {

Value convert(const toml::node& node) {
  if (const auto* t = node.as_table()) {
    std::vector<json::Member> members;
    for (const auto& [key, value] : *t) members.push_back(json::Member{std::string(key.str()), {}, convert(value)});
    return Value::object(std::move(members), {});
  }
  if (const auto* a = node.as_array()) {
    std::vector<Value> items;
    for (const auto& item : *a) items.push_back(convert(item));
    return Value::array(std::move(items), {});
  }
  if (const auto* s = node.as_string()) return Value::string(s->get(), {});
  if (const auto* i = node.as_integer()) return Value::number(std::to_string(i->get()), {});
  if (const auto* f = node.as_floating_point()) {
    const double d = f->get();
    if (std::isnan(d)) return Value::null({});
    // Infinity is written as a number too large for a double, which keeps its sign; NaN has no
    // such spelling and becomes null above.
    if (std::isinf(d)) return Value::number(d > 0 ? "1e999" : "-1e999", {});
    std::string text = fmt::format("{}", d);
    // Keeps a float recognisable as one: a text of "2" becomes "2.0", while "1e+20" already shows
    // it by its exponent.
    if (text.find_first_of(".eE") == std::string::npos) text += ".0";
    return Value::number(std::move(text), {});
  }
  if (const auto* b = node.as_boolean()) return Value::boolean(b->get(), {});
  // Dates and times become their TOML text.
  std::ostringstream text;
  node.visit([&](const auto& v) { text << v; });
  return Value::string(text.str(), {});
}

}  // namespace

std::expected<Value, std::string> parse_toml(std::string_view text) {
  try {
    toml::table table = toml::parse(text);
    return convert(table);
  } catch (const toml::parse_error& e) {
    const auto& where = e.source().begin;
    return std::unexpected(fmt::format("{} at line {} column {}", e.description(), where.line, where.column));
  }
}

}  // namespace themefile::internal
