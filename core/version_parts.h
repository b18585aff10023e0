#pragma once
// A version text ("0.5.2", "1.0.0-beta.2") as a key the update check compares: its numeric parts
// before the first hyphen, and whether it is a plain release (no hyphen). Pure.
#include <cstdint>
#include <string_view>
#include <vector>

namespace version {

struct VersionParts {
  std::vector<std::uint64_t> parts;  // never empty; a piece that is no number counts 0
  bool release = true;
  bool operator==(const VersionParts&) const = default;
};

[[nodiscard]] VersionParts version_parts(std::string_view text);

}  // namespace version
