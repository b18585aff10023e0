#pragma once
// The rules of the Speed Limiter page: limit boxes hold decimal KBytes per second (1024 bytes, the
// digits the box keeps), read anything else as 0, and show a byte limit in whole KBytes (at least 1).
// Pure.
#include <cstdint>
#include <string>
#include <string_view>

namespace progress {

// The box's number; empty, non-numeric or too large for 64 bits reads as 0.
[[nodiscard]] std::uint64_t read_kbytes(std::string_view text);
// Whether the text is a number at all (the upload box writes "off" for one that is not).
[[nodiscard]] bool reads_as_number(std::string_view text);
// floor(bytes / 1024), or 1 below 1024 bytes.
[[nodiscard]] std::string kbytes_text(std::uint64_t bytes_per_second);

}  // namespace progress
