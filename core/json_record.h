#pragma once
// Reading a record over a json::Value tree, the general rules shared by the readers of stored
// records and of service answers. A record is read from an object (keys in any order, unknown keys
// skipped, a field key met twice an error) or, where the record allows it, from an array of its
// field values in table order. Each field is required, optional or defaulted:
//   key absent:     required -> missing field; optional -> none; defaulted -> the default
//   element absent: required, optional -> invalid length; defaulted -> the default
// More elements than fields are refused. Records start from their default-constructed value,
// which holds every default.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/json_read.h"
#include "core/json_value.h"

namespace json::record {

using json::read::failure;
using json::read::Read;

enum class FieldClass : std::uint8_t { required, optional, defaulted };

template <class R>
struct Field {
  std::string_view key;
  FieldClass field_class;
  Read<void> (*read)(R& record, const json::Value& value);
};

enum class Forms : std::uint8_t { object_only, object_or_array };

template <class R, std::size_t N>
Read<R> read_record(const json::Value& v, std::string_view name, const std::array<Field<R>, N>& fields,
                    Forms forms = Forms::object_or_array, R record = R{}) {
  if (v.kind() == json::Value::Kind::Object) {
    std::array<bool, N> seen{};
    for (const json::Member& m : v.members()) {
      std::size_t i = 0;
      while (i < N && fields[i].key != m.key) ++i;
      if (i == N) continue;
      if (seen[i]) return std::unexpected(json::Error{json::duplicate_field(m.key), m.key_position});
      seen[i] = true;
      if (auto r = fields[i].read(record, m.value); !r) return std::unexpected(std::move(r.error()));
    }
    for (std::size_t i = 0; i < N; ++i) {
      if (!seen[i] && fields[i].field_class == FieldClass::required) {
        return failure(json::missing_field(fields[i].key), v);
      }
    }
    return record;
  }
  if (v.kind() == json::Value::Kind::Array && forms == Forms::object_or_array) {
    const auto& items = v.items();
    for (std::size_t i = 0; i < N; ++i) {
      if (i < items.size()) {
        if (auto r = fields[i].read(record, items[i]); !r) return std::unexpected(std::move(r.error()));
      } else if (fields[i].field_class != FieldClass::defaulted) {
        return failure("invalid length " + std::to_string(i) + ", expected struct " + std::string(name) +
                           " with " + std::to_string(N) + " elements",
                       v);
      }
    }
    if (items.size() > N) return failure("trailing characters", items[N]);
    return record;
  }
  return failure(json::invalid_type(v, "struct " + std::string(name)), v);
}

}  // namespace json::record
