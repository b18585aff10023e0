#include "ui/text/fit_audit.h"

#include <fmt/format.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace text {
namespace {

std::string one_line(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n' || text[i] == '\r') {
      out += " / ";
    } else {
      out += text[i];
    }
  }
  return out;
}

struct Painted {
  int layer;
  TextBox visible;
  std::string text;
  bool picture = false;
};

// Whether two visible boxes overlap by more than a sliver: over 2 pixels across and over half the
// lower one's height.
bool fit_overlapping(const TextBox& a, const TextBox& b) {
  const float dx = std::min(a.right, b.right) - std::max(a.left, b.left);
  const float dy = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  const float lower = std::min(a.bottom - a.top, b.bottom - b.top);
  return dx > 2 && dy > lower / 2;
}

TextBox fit_visible_part(const TextBox& b, const TextBox& clip) {
  return {std::max(b.left, clip.left), std::max(b.top, clip.top), std::min(b.right, clip.right),
          std::min(b.bottom, clip.bottom)};
}

// Where the addresses and paths of `text` lie that no isolate holds: words (between spaces and
// direction marks) with "://" or beginning with "/" or "~/" before a letter or digit, without the
// punctuation round them. Byte ranges.
std::vector<std::pair<std::size_t, std::size_t>> bare_addresses(std::string_view text) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  int depth = 0;
  std::size_t i = 0;
  const auto mark_at = [&](std::size_t at) -> int {  // 1 opens an isolate, -1 closes one
    if (at + 3 > text.size() || text.substr(at, 2) != "\xE2\x81") return 0;
    const auto c = static_cast<unsigned char>(text[at + 2]);
    return c >= 0xA6 && c <= 0xA8 ? 1 : c == 0xA9 ? -1 : 0;
  };
  while (i < text.size()) {
    if (const int mark = mark_at(i); mark != 0) {
      depth = std::max(0, depth + mark);
      i += 3;
      continue;
    }
    if (text[i] == ' ' || text[i] == '\t' || text[i] == '\n') {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\n' && mark_at(end) == 0) ++end;
    std::size_t a = i, b = end;
    while (a < b && std::string_view("([\"'").find(text[a]) != std::string_view::npos) ++a;
    for (bool trimmed = true; trimmed && b > a;) {
      trimmed = false;
      if (std::string_view(".,;:!?)]\"'").find(text[b - 1]) != std::string_view::npos) {
        --b;
        trimmed = true;
      }
      // The Arabic comma, semicolon and question mark.
      for (const std::string_view mark : {"\xD8\x8C", "\xD8\x9B", "\xD8\x9F"}) {
        if (b - a >= 2 && text.substr(b - 2, 2) == mark) {
          b -= 2;
          trimmed = true;
        }
      }
    }
    const std::string_view word = text.substr(a, b - a);
    const auto alnum_at = [&](std::size_t k) {
      return k < word.size() && std::isalnum(static_cast<unsigned char>(word[k]));
    };
    // A name in Latin letters that begins with a digit or a dot ("7-Zip", ".part1.rar"): a
    // right-to-left line would take its digits for Arabic ones or its dot for the sentence's.
    const bool ascii = std::ranges::all_of(word, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    const bool latin_name = ascii && std::ranges::any_of(word, [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }) &&
                            (std::isdigit(static_cast<unsigned char>(word.empty() ? ' ' : word[0])) ||
                             (word.starts_with('.') && alnum_at(1)));
    const bool address = word.find("://") != std::string_view::npos || (word.starts_with('/') && alnum_at(1)) ||
                         (word.starts_with("~/") && alnum_at(2)) || latin_name;
    if (depth == 0 && address) out.emplace_back(a, b);
    i = end;
  }
  return out;
}

// Whether a text of Latin letters with neutral punctuation and no right-to-left letters or Arabic
// digits, laid out from the right, stands as written: a right-to-left line moves the punctuation
// at its ends to the other side ("Ctrl+-" read as "-+Ctrl"), which no isolate round the text
// prevented. The marks that end or begin a sentence may stand at either end (a right-to-left
// line ends at the left: "DNS:" rightly shows its colon there), and a text that begins with a
// number ("0.52 KB ( 45% )") reads its number first from the right, a size in it kept whole
// (measures_in_order). A text with no Latin letter, or laid out from the left, passes.
bool left_to_right_text_in_order(std::string_view text, bool right_to_left, std::span<const GlyphAt> glyphs) {
  if (!right_to_left) return true;
  constexpr std::string_view kEnds = " .:?!,;\"'";
  std::size_t first = 0, last = text.size();
  while (first < last && (kEnds.find(text[first]) != std::string_view::npos || text.substr(first).starts_with("\xE2\x80\xA6")))
    first += text[first] == '\xE2' ? 3 : 1;
  while (last > first && kEnds.find(text[last - 1]) != std::string_view::npos) --last;
  while (last >= first + 3 && text.substr(last - 3, 3) == "\xE2\x80\xA6") last -= 3;
  // A text that begins with its number in an isolate of its own ("0.52 KB" isolated, then "( 45% )")
  // begins with a number too.
  std::size_t lead = first;
  while (lead + 3 <= last && text.substr(lead, 2) == "\xE2\x81" && text[lead + 2] >= '\xA6' && text[lead + 2] <= '\xA8')
    lead += 3;
  if (first == last || (lead < last && std::isdigit(static_cast<unsigned char>(text[lead])))) return true;
  bool latin = false;
  for (std::int32_t i = 0, n = static_cast<std::int32_t>(text.size()); i < n;) {
    UChar32 c = 0;
    U8_NEXT(text.data(), i, n, c);
    if (c < 0) continue;
    const UCharDirection d = u_charDirection(c);
    if (d == U_ARABIC_NUMBER) return true;
    latin = latin || d == U_LEFT_TO_RIGHT;
  }
  if (!latin) return true;
  std::vector<GlyphAt> placed;
  for (const GlyphAt& g : glyphs)
    if (g.cluster >= first && g.cluster < last) placed.push_back(g);
  std::ranges::stable_sort(placed, {}, &GlyphAt::x);
  for (std::size_t k = 1; k < placed.size(); ++k) {
    if (placed[k].x - placed[k - 1].x < 0.5f) continue;
    if (placed[k].cluster < placed[k - 1].cluster) return false;
  }
  return true;
}

// The measures of a text: a number in Latin digits and the size unit after it ("2.86 MB",
// "1,023 Bytes", a space or a no-break space between), as [from, to) of the number and of the unit.
struct Measure {
  std::size_t number_from = 0, number_to = 0, unit_from = 0, unit_to = 0;
};
std::vector<Measure> measures(std::string_view text) {
  constexpr std::string_view kUnits[] = {"Bytes", "KB", "MB", "GB", "TB"};
  const auto digit = [&](std::size_t i) { return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); };
  std::vector<Measure> out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!digit(i) || (i > 0 && (digit(i - 1) || text[i - 1] == '.' || text[i - 1] == ','))) continue;
    std::size_t end = i;
    while (end < text.size() && (digit(end) || ((text[end] == '.' || text[end] == ',') && digit(end + 1)))) ++end;
    std::size_t unit = end;
    if (text.substr(unit).starts_with(" ")) {
      unit += 1;
    } else if (text.substr(unit).starts_with("\u00A0")) {
      unit += 2;
    } else {
      continue;
    }
    for (const std::string_view u : kUnits) {
      const std::size_t after = unit + u.size();
      if (text.substr(unit).starts_with(u) && (after == text.size() || !std::isalpha(static_cast<unsigned char>(text[after]))))
        out.push_back({i, end, unit, after});
    }
  }
  return out;
}

// Whether each number of a measure is painted left of its unit, as "2.86 MB" reads in any line: a
// right-to-left line that puts the unit first ("MB 2.86") splits the measure.
bool measures_in_order(std::string_view text, std::span<const GlyphAt> glyphs) {
  for (const Measure& m : measures(text)) {
    float number_right = -1e9f, unit_left = 1e9f;
    for (const GlyphAt& g : glyphs) {
      if (g.cluster >= m.number_from && g.cluster < m.number_to) number_right = std::max(number_right, g.x);
      if (g.cluster >= m.unit_from && g.cluster < m.unit_to) unit_left = std::min(unit_left, g.x);
    }
    if (number_right > -1e9f && unit_left < 1e9f && number_right > unit_left) return false;
  }
  return true;
}

// Whether the glyphs of `text` stand as a right-to-left line lays it out (see check_order).
bool in_right_to_left_order(std::string_view text, bool right_to_left, std::span<const GlyphAt> glyphs) {
  if (!measures_in_order(text, glyphs)) return false;
  // The text in UTF-16 with its bare addresses isolated left to right, and the UTF-16 index of
  // each byte of it.
  const auto spans = bare_addresses(text);
  std::u16string u16;
  std::vector<std::int32_t> index_of(text.size() + 1, 0);
  bool right_to_left_letters = false;
  std::size_t next_span = 0;
  for (std::int32_t i = 0, n = static_cast<std::int32_t>(text.size()); i < n;) {
    const auto at = static_cast<std::size_t>(i);
    if (next_span < spans.size() && spans[next_span].first == at) u16 += u'\u2066';
    UChar32 c = 0;
    U8_NEXT(text.data(), i, n, c);
    if (c < 0) c = 0xFFFD;
    const UCharDirection d = u_charDirection(c);
    right_to_left_letters = right_to_left_letters || d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC;
    for (auto k = at; k < static_cast<std::size_t>(i); ++k) index_of[k] = static_cast<std::int32_t>(u16.size());
    icu::UnicodeString one(c);
    u16.append(reinterpret_cast<const char16_t*>(one.getBuffer()), static_cast<std::size_t>(one.length()));
    if (next_span < spans.size() && spans[next_span].second == static_cast<std::size_t>(i)) {
      u16 += u'\u2069';
      ++next_span;
    }
  }
  if (!right_to_left_letters) return left_to_right_text_in_order(text, right_to_left, glyphs);
  // A text laid out from the left that begins with a Latin letter is a path, an address or a
  // name as typed, which reads left to right by itself.
  if (!right_to_left) {
    const UBiDiDirection base = ubidi_getBaseDirection(reinterpret_cast<const UChar*>(u16.data()),
                                                       static_cast<std::int32_t>(u16.size()));
    if (base != UBIDI_RTL) return true;
  }
  UErrorCode status = U_ZERO_ERROR;
  UBiDi* bidi = ubidi_open();
  ubidi_setPara(bidi, reinterpret_cast<const UChar*>(u16.data()), static_cast<std::int32_t>(u16.size()), UBIDI_RTL,
                nullptr, &status);
  std::vector<std::pair<float, std::int32_t>> placed;  // x, the cluster's place from the left
  for (const GlyphAt& g : glyphs) {
    if (g.cluster >= text.size() || U_FAILURE(status)) continue;
    placed.emplace_back(g.x, ubidi_getVisualIndex(bidi, index_of[g.cluster], &status));
  }
  ubidi_close(bidi);
  if (U_FAILURE(status)) return true;
  std::ranges::stable_sort(placed, {}, &std::pair<float, std::int32_t>::first);
  for (std::size_t k = 1; k < placed.size(); ++k) {
    // Glyphs of one cluster (a letter and its marks) share their place; glyphs drawn at one pen
    // position are not ordered.
    if (placed[k].first - placed[k - 1].first < 0.5f) continue;
    if (placed[k].second < placed[k - 1].second) return false;
  }
  return true;
}

}  // namespace

struct FitAudit::Impl {
  std::mutex mutex;
  std::ofstream file;
  std::set<std::string> reported_clip;
  std::set<std::string> overlap_lines;
  std::set<std::string> checked_order;  // language, direction and text of each text checked
  std::map<std::uint64_t, std::pair<std::uint64_t, std::vector<Painted>>> frames;

  // What a window painted so far in `frame` (its earlier frame's paint forgotten).
  std::vector<Painted>& painted_in(std::uint64_t viewport, std::uint64_t frame) {
    auto& [seen_frame, painted] = frames[viewport];
    if (seen_frame != frame) {
      seen_frame = frame;
      painted.clear();
    }
    return painted;
  }
};

FitAudit::FitAudit(std::optional<std::filesystem::path> path) : impl_(nullptr) {
  if (!path || path->empty()) return;
  impl_ = new Impl;
  impl_->file.open(*path, std::ios::out | std::ios::trunc);
  if (!impl_->file) {
    delete impl_;
    impl_ = nullptr;
  }
}

FitAudit::~FitAudit() { delete impl_; }

bool FitAudit::on() const { return impl_ != nullptr; }

void FitAudit::check(std::string_view language, std::string_view text, TextBox b, TextBox clip, int layer,
                     std::uint64_t viewport, std::uint64_t frame) {
  if (!impl_) return;
  std::lock_guard lock(impl_->mutex);
  if ((b.left < clip.left - 1 || b.right > clip.right + 1) && impl_->reported_clip.insert(std::string(text)).second) {
    impl_->file << fmt::format("{}\t{}..{} in {}..{}\t{}\n", language, b.left, b.right, clip.left, clip.right,
                               one_line(text));
  }
  const TextBox v = fit_visible_part(b, clip);
  std::vector<Painted>& painted = impl_->painted_in(viewport, frame);
  if (v.right - v.left <= 0 || v.bottom - v.top <= 0) return;
  for (const Painted& p : painted) {
    if (p.picture) {
      if (!fit_overlapping(p.visible, v)) continue;
      std::string line = fmt::format("{}\tover a picture\t{} | {}", language, p.text, one_line(text));
      if (impl_->overlap_lines.insert(line).second) impl_->file << line << '\n';
      continue;
    }
    if (p.layer != layer || p.text == text) continue;
    if (fit_overlapping(p.visible, v)) {
      std::string line = fmt::format("{}\toverlap\t{} | {}", language, one_line(p.text), one_line(text));
      if (impl_->overlap_lines.insert(line).second) impl_->file << line << '\n';
    }
  }
  painted.push_back({layer, v, std::string(text)});
  impl_->file.flush();
}

void FitAudit::check_order(std::string_view language, std::string_view text, bool right_to_left,
                           std::span<const GlyphAt> glyphs) {
  if (!impl_ || glyphs.size() < 2) return;
  std::lock_guard lock(impl_->mutex);
  std::string key = fmt::format("{}\t{}\t{}", language, right_to_left ? 1 : 0, text);
  if (!impl_->checked_order.insert(std::move(key)).second) return;
  if (!in_right_to_left_order(text, right_to_left, glyphs)) {
    std::string line = fmt::format("{}\trun order\t{}", language, one_line(text));
    if (impl_->overlap_lines.insert(line).second) {
      impl_->file << line << '\n';
      impl_->file.flush();
    }
  }
}

void FitAudit::check_picture(std::string_view language, std::string_view picture, TextBox box, TextBox clip,
                             std::uint64_t viewport, std::uint64_t frame) {
  if (!impl_) return;
  std::lock_guard lock(impl_->mutex);
  const TextBox v = fit_visible_part(box, clip);
  std::vector<Painted>& painted = impl_->painted_in(viewport, frame);
  if (v.right - v.left <= 0 || v.bottom - v.top <= 0) return;
  for (const Painted& p : painted) {
    if (p.picture || !fit_overlapping(p.visible, v)) continue;
    std::string line = fmt::format("{}\tover a picture\t{} | {}", language, picture, one_line(p.text));
    if (impl_->overlap_lines.insert(line).second) impl_->file << line << '\n';
  }
  painted.push_back({0, v, std::string(picture), true});
  impl_->file.flush();
}

namespace {
std::mutex g_language_mutex;
std::string g_language;
}  // namespace

void set_audit_language(std::string code) {
  std::lock_guard lock(g_language_mutex);
  g_language = std::move(code);
}

std::string audit_language() {
  std::lock_guard lock(g_language_mutex);
  return g_language;
}

FitAudit& fit_audit() {
  static FitAudit audit = [] {
    const char* v = std::getenv("VORQ_FIT_AUDIT");
    return FitAudit(v && *v ? std::optional<std::filesystem::path>(v) : std::nullopt);
  }();
  return audit;
}

}  // namespace text
