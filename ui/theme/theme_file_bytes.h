#pragma once
// Reading a theme file, a colour scheme or an icon theme's index: only a regular file (no FIFO, no
// device behind a link) of at most kMaxThemeFile bytes, so a hostile file can neither block the
// reader nor fill the memory. Any thread.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>

namespace themefile {

inline constexpr std::size_t kMaxThemeFile = 1u << 20;

// The file's bytes, or "<path>: <why not>".
[[nodiscard]] std::expected<std::string, std::string> read_theme_file(const std::filesystem::path& path);

}  // namespace themefile
