/*
 * Copies the text between links and each link's label, with `start` marking the first character
 * not yet copied.
 */
#include "app/help/markdown_links.h"

namespace help {

std::string flatten_markdown_links(std::string_view text) {
  std::string out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t open = text.find('[', start);
    if (open == std::string_view::npos) break;
    const std::size_t middle = text.find("](", open + 1);
    if (middle == std::string_view::npos) break;
    const std::size_t close = text.find(')', middle + 2);
    if (close == std::string_view::npos) break;
    out.append(text.substr(start, open - start));
    out.append(text.substr(open + 1, middle - open - 1));
    start = close + 1;
  }
  // Also carries an unclosed link over unchanged: "a [b](c" comes out as it went in.
  out.append(text.substr(start));
  return out;
}

}  // namespace help
