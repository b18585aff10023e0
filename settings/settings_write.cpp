/*
 * Turns settings into JSON and JSON trees into text. build_tree asks each entry of
 * detail::fields() for its value, and write_value_object returns that tree while write_object
 * renders it. The two differ in readable_on_failure, which is false for the text and true for the
 * tree. All rendering goes through append_value, which calls itself for nested values and appends
 * to one string. same_value works on trees alone and ignores layout and member order.
 */
#include "settings/internal/key_table.h"
#include "settings/secrets.h"
#include "settings/settings_json.h"
#include "core/json_text.h"

namespace settings {
namespace {

// Members come out in the order of detail::fields(), so that table fixes the order of the written
// keys.
json::Value build_tree(const Settings& s, const detail::WriteMode& mode) {
  std::vector<json::Member> members;
  members.reserve(kKeyCount);
  for (const detail::Field& f : detail::fields()) {
    members.push_back(json::Member{std::string(f.key), {}, f.write(s, mode)});
  }
  return json::Value::object(std::move(members), {});
}

void indent(std::string& out, std::size_t level) { out.append(2 * level, ' '); }

// `lines`: each member and element on a line of its own, indented by its level; else all on one line.
void append_value(std::string& out, const json::Value& v, std::size_t level, bool lines = true) {
  // Called before each entry: the first gets no comma, so none trails after the last.
  const auto next = [&](std::size_t i, std::size_t at) {
    if (lines) {
      out += i == 0 ? "\n" : ",\n";
      indent(out, at);
    } else if (i != 0) {
      out += ',';
    }
  };
  // `level` is that of the line the value starts on, so the closing bracket lines up with that
  // line. For {"a":[1]} at level 0, "a" gets two spaces, 1 gets four and the ']' two.
  const auto close = [&](char bracket) {
    if (lines) {
      out += '\n';
      indent(out, level);
    }
    out += bracket;
  };
  switch (v.kind()) {
    case json::Value::Kind::Null: out += "null"; return;
    case json::Value::Kind::Bool: out += *v.as_bool() ? "true" : "false"; return;
    case json::Value::Kind::Number: out += v.number_text(); return;
    case json::Value::Kind::String: json::append_string(out, *v.as_string()); return;
    case json::Value::Kind::Array: {
      if (v.items().empty()) {
        out += "[]";
        return;
      }
      out += '[';
      for (std::size_t i = 0; i < v.items().size(); ++i) {
        next(i, level + 1);
        append_value(out, v.items()[i], level + 1, lines);
      }
      close(']');
      return;
    }
    case json::Value::Kind::Object: {
      if (v.members().empty()) {
        out += "{}";
        return;
      }
      out += '{';
      for (std::size_t i = 0; i < v.members().size(); ++i) {
        next(i, level + 1);
        json::append_string(out, v.members()[i].key);
        out += lines ? ": " : ":";
        append_value(out, v.members()[i].value, level + 1, lines);
      }
      close('}');
      return;
    }
  }
}

}  // namespace

// The first line is not indented: the caller has already placed the text before it.
std::string pretty_text(const json::Value& value, std::size_t level) {
  std::string out;
  append_value(out, value, level);
  return out;
}

void append_pretty_text(std::string& out, const json::Value& value, std::size_t level) { append_value(out, value, level); }

std::string one_line_text(const json::Value& value) {
  std::string out;
  append_value(out, value, 0, false);
  return out;
}

bool same_value(const json::Value& a, const json::Value& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case json::Value::Kind::Null: return true;
    case json::Value::Kind::Bool: return a.as_bool() == b.as_bool();
    // Numbers compare as text, so 1 and 1.0 count as different when their texts differ.
    case json::Value::Kind::Number: return a.number_text() == b.number_text();
    case json::Value::Kind::String: return *a.as_string() == *b.as_string();
    case json::Value::Kind::Array:
      if (a.items().size() != b.items().size()) return false;
      for (std::size_t i = 0; i < a.items().size(); ++i) {
        if (!same_value(a.items()[i], b.items()[i])) return false;
      }
      return true;
    case json::Value::Kind::Object:
      // Without the count check, members found only in `b` would go unnoticed, since the loop
      // looks up just the keys of `a`.
      if (a.members().size() != b.members().size()) return false;
      for (const json::Member& m : a.members()) {
        const json::Value* other = b.find(m.key);
        if (other == nullptr || !same_value(m.value, *other)) return false;
      }
      return true;
  }
  return false;
}

std::string write_object(const Settings& s, std::size_t level) {
  // keep_stored_form() is asked anew on each call, so its answer at that moment decides about
  // sealing.
  const detail::WriteMode mode{.seal_secrets = !secrets::keep_stored_form(), .readable_on_failure = false};
  return pretty_text(build_tree(s, mode), level);
}

json::Value write_value_object(const Settings& s) {
  const detail::WriteMode mode{.seal_secrets = !secrets::keep_stored_form(), .readable_on_failure = true};
  return build_tree(s, mode);
}

}  // namespace settings
