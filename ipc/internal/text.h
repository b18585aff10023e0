#pragma once
// Small text helpers of the module: Unicode white space.

#include <string>
#include <string_view>
#include <vector>

namespace ipc::internal {

// Entries of a white-space separated list (any run of Unicode white space; no empty entries).
std::vector<std::string_view> split_white_space(std::string_view text);
std::string_view trim_white_space(std::string_view text);
std::string_view trim_end_white_space(std::string_view text);

}  // namespace ipc::internal
