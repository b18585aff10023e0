#pragma once
// Small text helpers of the module: Unicode white space (core/white_space.h under the module's names).

#include "core/white_space.h"

#include <string_view>
#include <vector>

namespace ipc::internal {

inline std::vector<std::string_view> split_white_space(std::string_view text) { return white_space::split(text); }
inline std::string_view trim_white_space(std::string_view text) { return white_space::trim(text); }
inline std::string_view trim_end_white_space(std::string_view text) { return white_space::trim_end(text); }

}  // namespace ipc::internal
