#pragma once
// The ids every icon set is keyed by (toolbar, categories, marks, file types, states, title bar),
// each with the line that tells theme authors where the icon shows.
#include <array>
#include <string_view>

namespace themeicons {

struct CatalogueEntry {
  std::string_view id;
  std::string_view description;
};

extern const std::array<CatalogueEntry, 53> ICON_CATALOGUE;

// Exact match: case and length count.
[[nodiscard]] bool is_catalogue_id(std::string_view id);

}  // namespace themeicons
