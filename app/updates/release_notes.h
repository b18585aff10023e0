#pragma once
// A release's Markdown notes as the plain lines the update window shows: headings and paragraphs
// one entry each, bullets as "• ", links as their text, bold marks and backquotes dropped. Pure.

#include <string>
#include <string_view>

namespace updates {

[[nodiscard]] std::string release_notes_text(std::string_view notes);

}  // namespace updates
