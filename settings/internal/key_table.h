#pragma once
// The one table of the 118 settings keys: key text, value reader and value writer, in
// declaration order. Readers, writers and the key matcher all walk it.

#include <array>

#include "settings/internal/json_codec.h"
#include "settings/settings.h"

namespace settings::detail {

struct Field {
  std::string_view key;
  Read<void> (*read)(const json::Value& value, Settings& into);
  json::Value (*write)(const Settings& from, const WriteMode& mode);
};

[[nodiscard]] const std::array<Field, kKeyCount>& fields();

}  // namespace settings::detail
