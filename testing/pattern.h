#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

// Deterministic body content: byte i of every served or written body is pattern_byte(i), so tests
// can produce and check bodies of any size (and any slice of them) without storing them.
namespace fixture {

// A mix of the offset bits; no short period. Pure and thread-safe like everything here.
[[nodiscard]] std::uint8_t pattern_byte(std::uint64_t offset);

// Fills `out` with the bytes at [offset, offset + out.size()).
void fill_pattern(std::uint64_t offset, std::span<char> out);
void fill_pattern(std::uint64_t offset, std::span<std::byte> out);

[[nodiscard]] std::string pattern(std::uint64_t offset, std::size_t n);

// True when `data` is exactly the pattern starting at `offset`.
[[nodiscard]] bool matches_pattern(std::uint64_t offset, std::string_view data);

// Writes the first `size` pattern bytes to `path` (replacing it) in bounded pieces.
// Throws std::system_error when the file can't be written.
void write_pattern_file(const std::filesystem::path& path, std::uint64_t size);

// True when the file at `path` holds exactly the first `size` pattern bytes (read in pieces);
// false when it is missing, shorter, longer or different.
[[nodiscard]] bool file_matches_pattern(const std::filesystem::path& path, std::uint64_t size);

}  // namespace fixture
