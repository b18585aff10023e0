#pragma once
// The values a batch download pattern runs through: letters or numbers from the first to the
// last, both included. Pure functions; any thread.

#include <cstdint>
#include <string>
#include <vector>

namespace batch {

// Each character from `first` to `last` as a one-character text, the surrogates U+D800..U+DFFF
// skipped; nothing when `first` comes after `last` or `last` is above U+10FFFF.
[[nodiscard]] std::vector<std::string> letter_items(char32_t first, char32_t last);
// Each number from `first` to `last` in decimal, padded with zeros in front to at least `width`
// digits (at most 65535).
[[nodiscard]] std::vector<std::string> number_items(std::uint64_t first, std::uint64_t last, std::uint32_t width);

}  // namespace batch
