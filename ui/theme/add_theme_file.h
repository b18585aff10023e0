#pragma once
// Copying a chosen theme file or colour scheme into the themes folder under a free name. UI thread
// (it blocks while it reads, writes and loads).
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace themefile {

// The stored theme's name (the copy's stem), or an error text for the user. A copy that does not
// load is removed again.
[[nodiscard]] std::expected<std::string, std::string> add_theme_file(const std::filesystem::path& path);
// Lower-case letters, digits and '_', other runs as one '-', no '-' at either end.
[[nodiscard]] std::string file_slug(std::string_view text);

}  // namespace themefile
