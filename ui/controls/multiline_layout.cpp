#include "ui/controls/multiline_layout.h"

#include "ui/text/word_wrap.h"

namespace winui {

std::vector<TextLine> wrap_lines(const text::TextMeasure& m, std::string_view text, float width) {
  std::vector<TextLine> out;
  std::size_t from = 0;
  while (true) {
    const std::size_t nl = text.find('\n', from);
    const std::size_t to = nl == std::string_view::npos ? text.size() : nl;
    for (const text::LineRange& r : text::wrap_paragraph(m, text.substr(from, to - from), width)) {
      out.push_back({from + r.from, from + r.to});
    }
    if (nl == std::string_view::npos) break;
    from = nl + 1;
  }
  return out;
}

std::size_t line_of(const std::vector<TextLine>& lines, std::size_t at) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (at < lines[i].to || (at == lines[i].to && (i + 1 == lines.size() || lines[i + 1].from != at))) return i;
  }
  return lines.empty() ? 0 : lines.size() - 1;
}

}  // namespace winui
