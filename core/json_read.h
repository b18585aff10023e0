#pragma once
// Typed reading of scalars and containers from json::Value trees, shared by every reader of stored
// records. Failures carry the wording of core/json_value.h and the position of the offending value.

#include "core/json_value.h"

#include <charconv>
#include <concepts>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace json::read {

template <class T>
using Read = std::expected<T, Error>;

inline std::unexpected<Error> failure(std::string message, const Value& at) {
  return std::unexpected(Error{std::move(message), at.position()});
}

// "u8", "u16", "u32", "u64", "i32" or "i64".
template <std::integral T>
constexpr std::string_view int_name() {
  if constexpr (std::same_as<T, std::uint8_t>) return "u8";
  else if constexpr (std::same_as<T, std::uint16_t>) return "u16";
  else if constexpr (std::same_as<T, std::uint32_t>) return "u32";
  else if constexpr (std::same_as<T, std::uint64_t>) return "u64";
  else if constexpr (std::same_as<T, std::int32_t>) return "i32";
  else return "i64";
}

// What an integer beyond 64 bits is: one more number outside the range, or, for formats whose
// writers took such numbers for floating point, a value of the wrong type.
enum class Beyond64 : std::uint8_t { wrong_value, wrong_type };

// A JSON integer within T's range: a fraction or an exponent is a wrong type, an integer outside
// T's range a wrong value (see Beyond64 for one beyond 64 bits).
template <std::integral T>
Read<T> integer(const Value& v, Beyond64 beyond = Beyond64::wrong_value) {
  if (v.kind() != Value::Kind::Number) return failure(invalid_type(v, int_name<T>()), v);
  const std::string& text = v.number_text();
  const bool plain = text.find_first_of(".eE") == std::string::npos;
  const bool fits64 = v.as_u64().has_value() || v.as_i64().has_value();
  if (!plain || (beyond == Beyond64::wrong_type && !fits64)) return failure(invalid_type(v, int_name<T>()), v);
  T out{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  if (ec != std::errc() || end != text.data() + text.size()) return failure(invalid_value(v, int_name<T>()), v);
  return out;
}

Read<bool> boolean(const Value& v);
Read<std::string> text(const Value& v);

template <class F>
using ReadResult = std::remove_cvref_t<decltype(*std::declval<F>()(std::declval<const Value&>()))>;

// null is none; anything else is read by `read`.
template <class F>
Read<std::optional<ReadResult<F>>> optional(const Value& v, F read) {
  if (v.is_null()) return std::optional<ReadResult<F>>{};
  auto r = read(v);
  if (!r) return std::unexpected(std::move(r.error()));
  return std::optional<ReadResult<F>>(std::move(*r));
}

// An array whose every element `read` accepts.
template <class F>
Read<std::vector<ReadResult<F>>> list(const Value& v, F read) {
  if (v.kind() != Value::Kind::Array) return failure(invalid_type(v, "a sequence"), v);
  std::vector<ReadResult<F>> out;
  out.reserve(v.items().size());
  for (const Value& item : v.items()) {
    auto r = read(item);
    if (!r) return std::unexpected(std::move(r.error()));
    out.push_back(std::move(*r));
  }
  return out;
}

// The elements of an array of exactly `n` values: fewer is an invalid length, more trailing
// characters at the first extra element.
Read<const std::vector<Value>*> tuple(const Value& v, std::size_t n);

}  // namespace json::read
