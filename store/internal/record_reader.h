#pragma once
// Typed reading of stored records over json::Value trees: the general record rules of
// core/json_record.h and the field readers the stored records share.
#include <array>
#include <concepts>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_read.h"
#include "core/json_record.h"
#include "core/json_value.h"

namespace store::detail {

using json::read::failure;
using json::read::Read;

using json::record::Field;
using json::record::FieldClass;
using json::record::Forms;
using json::record::read_record;

// ---- scalars and containers ----

using json::read::boolean;
using json::read::list;
using json::read::optional;
using json::read::text;
using json::read::tuple;
// The list file takes an integer beyond 64 bits for floating point: a value of the wrong type.
template <std::integral T>
Read<T> integer(const json::Value& v) {
  return json::read::integer<T>(v, json::read::Beyond64::wrong_type);
}
Read<float> f32(const json::Value& v);
// A path in its stored text form (see path_text.h).
Read<std::filesystem::path> path(const json::Value& v);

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
