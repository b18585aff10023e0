#pragma once
// Markdown links shown as their text alone: "See [the notes](x)." → "See the notes.". Pure.

#include <string>
#include <string_view>

namespace help {

// Each "[text](target)" becomes "text"; the text runs from the "[" to the first "](" after it. An
// unclosed link stays as it is.
[[nodiscard]] std::string flatten_markdown_links(std::string_view text);

}  // namespace help
