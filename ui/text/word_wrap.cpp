/*
 * Cuts and joins text for a given width. wrap_text splits at line feeds and hands each paragraph
 * to wrap_paragraph, which fills lines greedily from the breaks line_breaks finds and falls back
 * to grapheme clusters for a piece that is too wide. balanced_two_lines picks its own split
 * points, and join_paragraph_lines measures nothing and only removes line breaks.
 */
#include "ui/text/word_wrap.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>

#include "core/ascii.h"

namespace text {
namespace {

// 39 East Asian marks and small kana, then 10 ASCII characters.
constexpr std::string_view kNoLineStart =
    "、。，．・：；？！ー）」』】〕｝〉》々ゝゞぁぃぅぇぉっゃゅょァィゥェォッャュョ,.:;?!)]}%";

std::string_view trim_end(std::string_view s) {
  while (!s.empty() && ascii::is_space(s.back())) s.remove_suffix(1);
  return s;
}
std::string_view trim_start(std::string_view s) {
  while (!s.empty() && ascii::is_space(s.front())) s.remove_prefix(1);
  return s;
}

// Thai, Lao and Khmer join without a space here but are left out of no_space_script, so
// balanced_two_lines does not split between two of their letters.
bool joins_without_space(char32_t c) {
  return no_space_script(c) || (c >= 0x0E00 && c <= 0x0EFF) || (c >= 0x1780 && c <= 0x17FF);
}

char32_t last_char(std::string_view s) {
  const auto chars = characters(s);
  return chars.empty() ? 0 : first_char(chars.back());
}

// The break opportunities of one paragraph (byte offsets from its start, its end included), by
// ICU's line breaking rules: after spaces, between CJK characters, never before a closing mark.
std::vector<std::size_t> line_breaks(std::string_view paragraph) {
  // Each thread builds its iterator once and reuses it. It outlives the paragraph, so every call
  // must set its own text first; a failed creation leaves null.
  thread_local const std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
    return U_SUCCESS(status) ? std::move(it) : nullptr;
  }();
  std::vector<std::size_t> out;
  UErrorCode status = U_ZERO_ERROR;
  UText* ut = utext_openUTF8(nullptr, paragraph.data(), static_cast<std::int64_t>(paragraph.size()), &status);
  if (iterator && U_SUCCESS(status)) {
    iterator->setText(ut, status);
    iterator->first();
    for (std::int32_t at = iterator->next(); U_SUCCESS(status) && at != icu::BreakIterator::DONE; at = iterator->next()) {
      out.push_back(static_cast<std::size_t>(at));
    }
  }
  utext_close(ut);
  // The paragraph's end is always the last entry. If ICU finds no break, the whole paragraph is
  // one piece, which wrap_paragraph can still cut between clusters.
  if (out.empty() || out.back() != paragraph.size()) out.push_back(paragraph.size());
  return out;
}

bool fits(const TextMeasure& m, std::string_view piece, float width) {
  // Spaces at the end of a line hang past the edge.
  while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
  return m.width(piece) <= width;
}

}  // namespace

bool no_space_script(char32_t c) {
  return (c >= 0x3000 && c <= 0x303F) || (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

// Each character is looked up as its whole UTF-8 slice, and an empty piece gives false.
bool may_start_line(std::string_view piece) {
  for (std::string_view c : characters(piece)) {
    const auto at = kNoLineStart.find(c);
    if (at == std::string_view::npos) return true;
  }
  return false;
}

// At one point per character and a width of 5, "aa bb cc" has breaks at 3, 6 and 8. The first two
// fit, the third does not, so {0, 6} is closed at last_fit and {6, 8} remains as the last line.
std::vector<LineRange> wrap_paragraph(const TextMeasure& m, std::string_view paragraph, float width) {
  std::vector<LineRange> out;
  std::size_t start = 0;
  std::size_t last_fit = 0;  // the furthest break after `start` that fits
  for (const std::size_t brk : line_breaks(paragraph)) {
    if (fits(m, paragraph.substr(start, brk - start), width)) {
      last_fit = brk;
      continue;
    }
    if (last_fit > start) {
      out.push_back({start, last_fit});
      start = last_fit;
      if (fits(m, paragraph.substr(start, brk - start), width)) {
        last_fit = brk;
        continue;
      }
    }
    // A piece wider than the line: broken between characters.
    const std::string_view piece = paragraph.substr(start, brk - start);
    // With a width of 3, "abcdefg" is cut to {0, 3} and {3, 6}, and "g" stays open so that later
    // pieces can join its line. Requiring previous > cut puts at least one cluster on each line,
    // even when that cluster alone is too wide.
    std::size_t cut = 0, previous = 0, at = 0;
    for (const std::string_view g : graphemes(piece)) {
      at += g.size();
      if (!fits(m, piece.substr(cut, at - cut), width) && previous > cut) {
        out.push_back({start + cut, start + previous});
        cut = previous;
      }
      previous = at;
    }
    start += cut;
    last_fit = brk;
  }
  // The last line is still open here; an empty paragraph gives the single range {0, 0}.
  out.push_back({start, paragraph.size()});
  return out;
}

std::vector<std::string> wrap_text(const TextMeasure& m, std::string_view text, float width) {
  std::vector<std::string> out;
  for (std::size_t at = 0;;) {
    const auto lf = text.find('\n', at);
    std::string_view line = text.substr(at, lf == std::string_view::npos ? std::string_view::npos : lf - at);
    if (line.ends_with('\r')) line.remove_suffix(1);
    for (const LineRange& r : wrap_paragraph(m, line, width)) out.emplace_back(trim_end(line.substr(r.from, r.to - r.from)));
    // A text that ends in a line feed has gone round once more by now and gained an empty last
    // line.
    if (lf == std::string_view::npos) break;
    at = lf + 1;
  }
  return out;
}

std::string join_paragraph_lines(std::string_view text, std::string_view language) {
  if (language == "en") return std::string(text);
  std::string out;
  for (std::size_t at = 0;;) {
    const auto brk = text.find("\n\n", at);
    const std::string_view paragraph = text.substr(at, brk == std::string_view::npos ? std::string_view::npos : brk - at);
    std::string joined;
    for (std::size_t p = 0;;) {
      const auto lf = paragraph.find('\n', p);
      const std::string_view line =
          ascii::trim(paragraph.substr(p, lf == std::string_view::npos ? std::string_view::npos : lf - p));
      // The space is left out only when both neighbours belong to such scripts; Japanese next to
      // Latin text still gets one. Blank lines add nothing.
      if (!joined.empty() && !line.empty() &&
          !(joins_without_space(last_char(joined)) && joins_without_space(first_char(line)))) {
        joined += ' ';
      }
      joined += line;
      if (lf == std::string_view::npos) break;
      p = lf + 1;
    }
    out += joined;
    if (brk == std::string_view::npos) break;
    out += "\n\n";
    at = brk + 2;
  }
  return out;
}

// The width only decides whether to split; the two halves are not measured against it. At one
// point per character and a width of 6, "aaa bb cc" can split into 3 and 5 or 6 and 2; the smaller
// maximum, 5, wins, and a tie keeps the earlier split.
std::vector<std::string> balanced_two_lines(const TextMeasure& m, std::string_view text, float width) {
  if (m.width(text) <= width) return {std::string(text)};
  const auto pieces = graphemes(text);
  std::optional<std::pair<std::string, std::string>> best;
  float best_score = std::numeric_limits<float>::infinity();
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    const std::string_view before = pieces[i - 1], here = pieces[i];
    if (here == " ") continue;
    const bool candidate = before == " " || before == "-" || before == "/" ||
                           ((no_space_script(first_char(before)) || no_space_script(first_char(here))) &&
                            may_start_line(here));
    if (!candidate) continue;
    const std::string first(trim_end(join(pieces, 0, i)));
    const std::string second(trim_start(join(pieces, i, pieces.size())));
    if (first.empty() || second.empty()) continue;
    const float score = std::max(m.width(first), m.width(second));
    if (score < best_score) {
      best_score = score;
      best.emplace(first, second);
    }
  }
  if (!best) return {std::string(text)};
  return {best->first, best->second};
}

}  // namespace text
