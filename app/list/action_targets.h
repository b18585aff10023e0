#pragma once
// Small checks the menus and commands share: which downloads a command applies to, whether a
// download's file lies in a folder, and whether a path names an existing file. They change nothing.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "store/list_records.h"

namespace app {

// A right click on a row outside the selection targets that row alone; otherwise the selection,
// in selection order.
[[nodiscard]] std::vector<std::uint64_t> action_targets(std::span<const std::uint64_t> selected, bool on_clicked_row,
                                                        std::uint64_t clicked);

// False for the subject itself and for a target without a folder; folders compare component by
// component, so a trailing separator does not matter.
[[nodiscard]] bool in_same_folder(const store::Item& subject, const std::filesystem::path& folder,
                                  const store::Item& candidate);

// The path when it names an existing regular file (a link to one counts). Blocking.
[[nodiscard]] std::optional<std::filesystem::path> existing_file_only(const std::optional<std::filesystem::path>& path);

// Two paths naming the same place by their components ("a//b/" equals "a/b").
[[nodiscard]] bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace app
