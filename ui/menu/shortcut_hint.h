#pragma once
// A menu label may end in its key in brackets ("Find (Ctrl-F)"); where the key is shown in a
// column of its own, the label is shown without it. Pure; any thread.
#include <string_view>

namespace chrome {

// `text` without its trailing white space and, when it ends in " (key)" where the key is shorter
// than 13 bytes, holds no space and has a '-' or '+' or begins with 'F', without that part (the
// last " (" counts). Any other text comes back without its trailing white space only.
[[nodiscard]] std::string_view split_shortcut_hint(std::string_view text);

}  // namespace chrome
