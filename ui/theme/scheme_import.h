#pragma once
// Colour schemes made for other programs (Base16 YAML, pywal's colours file) as theme value trees:
// a table that inherits the classic theme and gives the seeds, the same for both variants. Pure.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/theme/colour.h"
#include "ui/theme/value_tree.h"

namespace schemes {

using palette::Colour;

struct SchemeSeeds {
  Colour background, surface, header, text, text_muted, accent, error, warning, success;
};

// A value tree with the notes of the contrast fixing.
struct Converted {
  themefile::Value tree;
  std::vector<std::string> notes;
};

// "#rgb" or "#rrggbb" with any number of leading '#', blanks around; opaque.
[[nodiscard]] std::optional<Colour> parse_hex_colour(std::string_view text);
[[nodiscard]] std::expected<Converted, std::string> from_base16(std::string_view text, std::string_view default_name);
[[nodiscard]] bool is_pywal_colours(const themefile::Value& tree);
[[nodiscard]] std::expected<Converted, std::string> from_pywal(const themefile::Value& tree);
// Raises text, muted text and accent until they read on background, surface and header.
[[nodiscard]] std::vector<std::string> fix_contrast(SchemeSeeds& seeds);
[[nodiscard]] themefile::Value build_theme(const SchemeSeeds& seeds, const std::string& name);

}  // namespace schemes
