#pragma once
// Typed reading and writing of the settings' JSON values over json::Value trees. Each codec has
//   static std::expected<T, json::Error> read(const json::Value&);
//   static json::Value write(const T&, const WriteMode&);
// Failures carry the wording shared by every reader (core/json_value.h) and the position where
// reading the offending value ended.

#include <array>
#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_read.h"
#include "core/json_value.h"

namespace settings::detail {

using json::read::failure;
using json::read::Read;

// How secret fields leave: sealed (keep-stored-form flag clear) or as held; and, when sealing
// fails, whether the codec's readable form may be carried (value trees read back in memory) or
// the field must be left empty (text that may reach a file).
struct WriteMode {
  bool seal_secrets = false;
  bool readable_on_failure = false;
};

inline std::string invalid_length(std::size_t got, std::string_view expected) {
  return "invalid length " + std::to_string(got) + ", expected " + std::string(expected);
}

// ---- value builders ----
inline json::Value null_value() { return json::Value::null({}); }
inline json::Value bool_value(bool b) { return json::Value::boolean(b, {}); }
inline json::Value string_value(std::string s) { return json::Value::string(std::move(s), {}); }
inline json::Value array_value(std::vector<json::Value> items) { return json::Value::array(std::move(items), {}); }
template <std::integral T>
json::Value number_value(T n) {
  return json::Value::number(std::to_string(n), {});
}
json::Value object_value(std::vector<std::pair<std::string, json::Value>> members);

// ---- scalars ----
struct Bool {
  static Read<bool> read(const json::Value& v) { return json::read::boolean(v); }
  static json::Value write(bool b, const WriteMode&) { return bool_value(b); }
};

template <std::integral T>
struct Int {
  static Read<T> read(const json::Value& v) { return json::read::integer<T>(v); }
  static json::Value write(T n, const WriteMode&) { return number_value(n); }
};

struct Text {
  static Read<std::string> read(const json::Value& v) { return json::read::text(v); }
  static json::Value write(const std::string& s, const WriteMode&) { return string_value(s); }
};

// ---- containers ----
template <class C>
struct Opt {
  using T = std::remove_cvref_t<decltype(*C::read(std::declval<const json::Value&>()))>;
  static Read<std::optional<T>> read(const json::Value& v) { return json::read::optional(v, C::read); }
  static json::Value write(const std::optional<T>& o, const WriteMode& m) {
    return o ? C::write(*o, m) : null_value();
  }
};

template <class C>
struct List {
  using T = std::remove_cvref_t<decltype(*C::read(std::declval<const json::Value&>()))>;
  static Read<std::vector<T>> read(const json::Value& v) { return json::read::list(v, C::read); }
  static json::Value write(const std::vector<T>& list, const WriteMode& m) {
    std::vector<json::Value> items;
    items.reserve(list.size());
    for (const T& x : list) items.push_back(C::write(x, m));
    return array_value(std::move(items));
  }
};

template <class C, std::size_t N>
struct Fixed {
  using T = std::remove_cvref_t<decltype(*C::read(std::declval<const json::Value&>()))>;
  static Read<std::array<T, N>> read(const json::Value& v) {
    const std::string expected = "an array of length " + std::to_string(N);
    if (v.kind() != json::Value::Kind::Array) return failure(json::invalid_type(v, expected), v);
    if (v.items().size() != N) return failure(invalid_length(v.items().size(), expected), v);
    std::array<T, N> out{};
    for (std::size_t i = 0; i < N; ++i) {
      auto r = C::read(v.items()[i]);
      if (!r) return std::unexpected(std::move(r.error()));
      out[i] = std::move(*r);
    }
    return out;
  }
  static json::Value write(const std::array<T, N>& a, const WriteMode& m) {
    std::vector<json::Value> items;
    for (const T& x : a) items.push_back(C::write(x, m));
    return array_value(std::move(items));
  }
};

// The elements of an array of exactly `n` values ("a tuple of size n"), or the failure.
using json::read::tuple;

}  // namespace settings::detail
