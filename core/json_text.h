#pragma once
// Writing a text as a JSON string, shared by every module that writes JSON by hand.

#include <string>
#include <string_view>

namespace json {

// Appends `text` in quotation marks: ", \, \b \f \n \r \t and \u00xx for the other control
// characters are escaped; malformed UTF-8 is written as U+FFFD so the result always reads back.
void append_string(std::string& out, std::string_view text);
// The same as a new string.
[[nodiscard]] std::string quoted(std::string_view text);

}  // namespace json
