#pragma once
// Small text helpers of the module: Unicode white space, ASCII case, JSON string writing.

#include <string>
#include <string_view>
#include <vector>

namespace ipc::internal {

// Entries of a white-space separated list (any run of Unicode white space; no empty entries).
std::vector<std::string_view> split_white_space(std::string_view text);
std::string_view trim_white_space(std::string_view text);
std::string_view trim_end_white_space(std::string_view text);
std::string ascii_upper(std::string_view text);
bool ascii_iequals(std::string_view a, std::string_view b);
// Appends `text` as a JSON string: only ", \, \b \f \n \r \t and \u00xx for other control
// characters are escaped; malformed UTF-8 is written as U+FFFD.
void append_json_string(std::string& out, std::string_view text);

}  // namespace ipc::internal
