#include "settings/internal/key_table.h"
#include "settings/secrets.h"
#include "settings/settings_json.h"

namespace settings {
namespace {

using detail::Read;

// Object shape: members by key text; the values read go straight into the record, which starts
// at the constant defaults and takes the system's regional values when `regional` is absent.
Read<Settings> read_object(const json::Value& v) {
  const auto& table = detail::fields();
  std::array<bool, kKeyCount> present{};
  Settings out;
  for (const json::Member& m : v.members()) {
    const auto position = field_for_key(m.key);
    if (!position) continue;  // unknown key: its value was checked by the parser and is dropped
    const std::size_t i = *position - 1;
    if (present[i]) return std::unexpected(json::Error{json::duplicate_field(m.key), m.key_position});
    present[i] = true;
    if (auto r = table[i].read(m.value, out); !r) return std::unexpected(std::move(r.error()));
  }
  const std::size_t regional = *field_for_key("regional") - 1;
  if (!present[regional]) out.regional = system_regional();
  return out;
}

// Array shape: positions in order; the rest keep the default record's values.
Read<Settings> read_array(const json::Value& v) {
  const auto& table = detail::fields();
  if (v.items().size() > kKeyCount) {
    return detail::failure(detail::invalid_length(v.items().size(), "fewer elements in array"), v);
  }
  Settings out = default_settings();
  for (std::size_t i = 0; i < v.items().size(); ++i) {
    if (auto r = table[i].read(v.items()[i], out); !r) return std::unexpected(std::move(r.error()));
  }
  return out;
}

}  // namespace

std::expected<Settings, json::Error> read_from_value(const json::Value& value) {
  Read<Settings> out = value.kind() == json::Value::Kind::Object  ? read_object(value)
                       : value.kind() == json::Value::Kind::Array ? read_array(value)
                       : detail::failure(json::invalid_type(value, "struct Settings"), value);
  if (out) open_secrets(*out);
  return out;
}

std::expected<Settings, json::Error> read_from_text(std::string_view text) {
  auto value = json::parse(text);
  if (!value) return std::unexpected(std::move(value.error()));
  return read_from_value(*value);
}

}  // namespace settings
