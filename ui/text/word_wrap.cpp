#include "ui/text/word_wrap.h"

#include <algorithm>
#include <limits>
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

bool ascii_alnum(std::string_view piece) {
  return !piece.empty() && std::all_of(piece.begin(), piece.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
}

bool joins_without_space(char32_t c) {
  return no_space_script(c) || (c >= 0x0E00 && c <= 0x0EFF) || (c >= 0x1780 && c <= 0x17FF);
}

char32_t last_char(std::string_view s) {
  const auto chars = characters(s);
  return chars.empty() ? 0 : first_char(chars.back());
}

void wrap_line(const TextMeasure& m, std::string_view line, float width, std::vector<std::string>& out) {
  std::vector<std::string_view> words;
  for (std::size_t at = 0; at < line.size();) {
    auto space = line.find(' ', at);
    const std::size_t end = space == std::string_view::npos ? line.size() : space + 1;
    words.push_back(line.substr(at, end - at));
    at = end;
  }
  std::string current;
  for (std::string_view word : words) {
    std::string candidate = current + std::string(word);
    if (current.empty() || m.width(trim_end(candidate)) <= width || no_space_script(first_char(word))) {
      current = std::move(candidate);
    } else {
      out.emplace_back(trim_end(current));
      current = std::string(word);
    }
    while (m.width(trim_end(current)) > width) {
      const auto pieces = graphemes(current);
      std::size_t fit = 0;
      while (fit < pieces.size() && m.width(trim_end(join(pieces, 0, fit + 1))) <= width) ++fit;
      if (fit == 0) break;
      if (fit < pieces.size() && ascii_alnum(pieces[fit - 1]) && ascii_alnum(pieces[fit])) {
        for (std::size_t k = fit; k-- > 0;) {
          if (pieces[k] == " ") {
            fit = k + 1;
            break;
          }
        }
      }
      if (fit > 1 && fit < pieces.size() && !may_start_line(pieces[fit])) --fit;
      out.emplace_back(trim_end(join(pieces, 0, fit)));
      current = std::string(trim_start(join(pieces, fit, pieces.size())));
    }
  }
  out.emplace_back(trim_end(current));
}

}  // namespace

bool no_space_script(char32_t c) {
  return (c >= 0x3000 && c <= 0x303F) || (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

bool may_start_line(std::string_view piece) {
  for (std::string_view c : characters(piece)) {
    const auto at = kNoLineStart.find(c);
    if (at == std::string_view::npos) return true;
  }
  return false;
}

std::vector<std::string> wrap_text(const TextMeasure& m, std::string_view text, float width) {
  std::vector<std::string> out;
  for (std::size_t at = 0;;) {
    const auto lf = text.find('\n', at);
    std::string_view line = text.substr(at, lf == std::string_view::npos ? std::string_view::npos : lf - at);
    if (line.ends_with('\r')) line.remove_suffix(1);
    wrap_line(m, line, width, out);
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
