#include "ui/controls/multiline_layout.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <memory>

#include "ui/controls/text_bounds.h"

namespace winui {
namespace {

// The break opportunities of one paragraph (byte offsets from its start, its end included).
std::vector<std::size_t> line_breaks(std::string_view paragraph) {
  std::vector<std::size_t> out;
  UErrorCode status = U_ZERO_ERROR;
  UText* ut = utext_openUTF8(nullptr, paragraph.data(), static_cast<std::int64_t>(paragraph.size()), &status);
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
  if (U_SUCCESS(status) && it) {
    it->setText(ut, status);
    it->first();
    for (std::int32_t at = it->next(); at != icu::BreakIterator::DONE; at = it->next()) {
      out.push_back(static_cast<std::size_t>(at));
    }
  }
  utext_close(ut);
  if (out.empty() || out.back() != paragraph.size()) out.push_back(paragraph.size());
  return out;
}

bool fits(const text::TextMeasure& m, std::string_view piece, float width) {
  // Spaces at the end of a line hang past the edge.
  while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
  return m.width(piece) <= width;
}

void wrap_paragraph(const text::TextMeasure& m, std::string_view text, std::size_t from, std::size_t to, float width,
                    std::vector<TextLine>& out) {
  const std::string_view paragraph = text.substr(from, to - from);
  std::size_t start = 0;
  std::size_t last_fit = 0;  // the furthest break after `start` that fits
  for (std::size_t brk : line_breaks(paragraph)) {
    if (fits(m, paragraph.substr(start, brk - start), width)) {
      last_fit = brk;
      continue;
    }
    if (last_fit > start) {
      out.push_back({from + start, from + last_fit});
      start = last_fit;
      if (fits(m, paragraph.substr(start, brk - start), width)) {
        last_fit = brk;
        continue;
      }
    }
    // A piece wider than the line: broken between characters.
    const std::string_view piece = paragraph.substr(start, brk - start);
    std::size_t cut = 0, previous = 0;
    for (std::size_t b : grapheme_bounds(piece)) {
      if (b == 0) continue;
      if (!fits(m, piece.substr(cut, b - cut), width) && previous > cut) {
        out.push_back({from + start + cut, from + start + previous});
        cut = previous;
      }
      previous = b;
    }
    start += cut;
    last_fit = brk;
  }
  out.push_back({from + start, to});
}

}  // namespace

std::vector<TextLine> wrap_lines(const text::TextMeasure& m, std::string_view text, float width) {
  std::vector<TextLine> out;
  std::size_t from = 0;
  while (true) {
    const std::size_t nl = text.find('\n', from);
    const std::size_t to = nl == std::string_view::npos ? text.size() : nl;
    wrap_paragraph(m, text, from, to, width, out);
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
