#pragma once
// The program's version text, one constant for every program of the system.

#include <string_view>

namespace build {

inline constexpr std::string_view kVersion = "0.5.2";

}  // namespace build
