#pragma once
// A TOML text as a value tree (toml++ stays inside this module's sources).
#include <expected>
#include <string>
#include <string_view>

#include "ui/theme/value_tree.h"

namespace themefile::internal {

// The document as a table; the reader's error text on a syntax error.
[[nodiscard]] std::expected<Value, std::string> parse_toml(std::string_view text);

}  // namespace themefile::internal
