#pragma once
// A PNG bomb: a small file (tens of KB) whose header claims side x side one-bit pixels, all zero.
#include <cstdint>
#include <vector>

namespace zdtest {

[[nodiscard]] std::vector<std::uint8_t> png_bomb(int side);

}  // namespace zdtest
