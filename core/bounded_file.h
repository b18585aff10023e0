#pragma once
// Reading a small file whole: only a regular file (no FIFO, no device behind a link) of at most
// `limit` bytes, so a hostile file can neither block the reader nor fill the memory. Any thread.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace files {

// The file's bytes, or "<path>: <why not>"; past `limit` the reason is "larger than <limit>, too
// large for <what>" (what: "a theme", "a picture").
[[nodiscard]] std::expected<std::string, std::string> read_bounded_file(const std::filesystem::path& path, std::size_t limit,
                                                                        std::string_view what);

}  // namespace files
