#pragma once
// Typed reading of stored records over json::Value trees. A record is read from an object (keys in
// any order, unknown keys skipped, a field key met twice an error) or, where the record allows it,
// from an array of its field values in table order. Each field is required, optional or defaulted:
//   key absent:     required -> missing field; optional -> none; defaulted -> the default
//   element absent: required, optional -> invalid length; defaulted -> the default
// Records start from their default-constructed value, which holds every default.

#include <array>
#include <charconv>
#include <concepts>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_value.h"

namespace store::detail {

template <class T>
using Read = std::expected<T, json::Error>;

inline std::unexpected<json::Error> failure(std::string message, const json::Value& at) {
  return std::unexpected(json::Error{std::move(message), at.position()});
}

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

// ---- scalars ----

template <std::integral T>
constexpr std::string_view int_name() {
  if constexpr (std::same_as<T, std::uint8_t>) return "u8";
  else if constexpr (std::same_as<T, std::uint16_t>) return "u16";
  else if constexpr (std::same_as<T, std::uint32_t>) return "u32";
  else if constexpr (std::same_as<T, std::uint64_t>) return "u64";
  else if constexpr (std::same_as<T, std::int32_t>) return "i32";
  else return "i64";
}

// A JSON integer within T's range: a fraction or an integer beyond 64 bits is a wrong type, a
// negative or too large one (that fits 64 bits) a wrong value.
template <std::integral T>
Read<T> integer(const json::Value& v) {
  if (v.kind() != json::Value::Kind::Number) return failure(json::invalid_type(v, int_name<T>()), v);
  const std::string& text = v.number_text();
  const bool plain = text.find_first_of(".eE") == std::string::npos;
  const bool fits64 = v.as_u64().has_value() || v.as_i64().has_value();
  if (!plain || !fits64) return failure(json::invalid_type(v, int_name<T>()), v);
  T out{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  if (ec != std::errc() || end != text.data() + text.size()) return failure(json::invalid_value(v, int_name<T>()), v);
  return out;
}

Read<bool> boolean(const json::Value& v);
Read<std::string> text(const json::Value& v);
Read<float> f32(const json::Value& v);
// A path in its stored text form (see path_text.h).
Read<std::filesystem::path> path(const json::Value& v);

template <class F>
using ReadResult = std::remove_cvref_t<decltype(*std::declval<F>()(std::declval<const json::Value&>()))>;

template <class F>
Read<std::optional<ReadResult<F>>> optional(const json::Value& v, F read) {
  if (v.is_null()) return std::optional<ReadResult<F>>{};
  auto r = read(v);
  if (!r) return std::unexpected(std::move(r.error()));
  return std::optional<ReadResult<F>>(std::move(*r));
}

template <class F>
Read<std::vector<ReadResult<F>>> list(const json::Value& v, F read) {
  if (v.kind() != json::Value::Kind::Array) return failure(json::invalid_type(v, "a sequence"), v);
  std::vector<ReadResult<F>> out;
  out.reserve(v.items().size());
  for (const json::Value& item : v.items()) {
    auto r = read(item);
    if (!r) return std::unexpected(std::move(r.error()));
    out.push_back(std::move(*r));
  }
  return out;
}

// The elements of an array of exactly `n` values: fewer is an invalid length, more trailing
// characters.
Read<const std::vector<json::Value>*> tuple(const json::Value& v, std::size_t n);

// Stores a read value into `target`.
template <class T>
Read<void> assign(T& target, Read<T> r) {
  if (!r) return std::unexpected(std::move(r.error()));
  target = std::move(*r);
  return {};
}

// Named values: a string naming a variant, or {"Name": null}; anything else fails, an unknown
// name listing the accepted ones.
Read<std::size_t> named(const json::Value& v, std::string_view what, std::span<const std::string_view> names);

}  // namespace store::detail
