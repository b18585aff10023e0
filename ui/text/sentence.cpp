/*
 * Splits a template into lines and each line into texts and fields, then walks the pieces with a
 * running x to place them on the slots. sentence_pieces emits a field only for an offered name,
 * and layout_sentence relies on this when it looks the field up again. Each offered field ends up
 * in the result, even if the template omits it, provided there is at least one slot.
 */
#include "ui/text/sentence.h"

#include <algorithm>

#include "core/ascii.h"

namespace text {
namespace {

// Spaces round a placeholder are dropped here, since the slot's gap sets the distance between
// pieces. A text of blanks alone gives no piece.
void add_text(std::vector<SentencePiece>& out, std::string_view t) {
  t = ascii::trim(t);
  if (!t.empty()) out.emplace_back(std::string(t));
}

}  // namespace

std::vector<SentencePiece> sentence_pieces(std::string_view line, std::span<const SentenceField> fields) {
  std::vector<SentencePiece> out;
  std::string literal;
  for (std::size_t at = 0; at < line.size();) {
    const auto open = line.find('{', at);
    if (open == std::string_view::npos) {
      literal += line.substr(at);
      break;
    }
    // The first closing brace ends the name, so "{a {n}" is read as the unknown name "a {n" and
    // stays text even when n is offered.
    const auto close = line.find('}', open + 1);
    if (close == std::string_view::npos) {
      literal += line.substr(at);
      break;
    }
    const std::string_view name = line.substr(open + 1, close - open - 1);
    const bool offered = std::any_of(fields.begin(), fields.end(), [&](const SentenceField& f) { return f.name == name; });
    if (!offered) {
      // Kept in the pending literal, so an unknown placeholder and the words round it form one
      // text piece.
      literal += line.substr(at, close + 1 - at);
      at = close + 1;
      continue;
    }
    // With n offered, "Keep {n} days" gives the text "Keep", the field n and the text "days".
    literal += line.substr(at, open - at);
    add_text(out, literal);
    literal.clear();
    out.emplace_back(FieldPiece{std::string(name)});
    at = close + 1;
  }
  add_text(out, literal);
  return out;
}

SentenceLayout layout_sentence(const TextMeasure& m, std::string_view templ, std::span<const SentenceField> fields,
                               std::span<const LineSlot> slots, float clip_left) {
  SentenceLayout out;
  // The code below takes the first slot and joins surplus lines to the last one, so it needs at
  // least one.
  if (slots.empty()) return out;
  std::vector<std::vector<SentencePiece>> lines;
  for (std::size_t at = 0;;) {
    const auto lf = templ.find('\n', at);
    auto pieces = sentence_pieces(templ.substr(at, lf == std::string_view::npos ? std::string_view::npos : lf - at), fields);
    if (lines.size() < slots.size()) {
      lines.push_back(std::move(pieces));
    } else {
      // Surplus lines join the last slot's line.
      lines.back().insert(lines.back().end(), pieces.begin(), pieces.end());
    }
    if (lf == std::string_view::npos) break;
    at = lf + 1;
  }
  std::vector<bool> placed(fields.size(), false);
  // Counts texts across all lines and skips fields, so it equals the text's index in the result.
  std::size_t piece_number = 0;
  float x = 0;
  const LineSlot* last_slot = &slots[0];
  bool last_line_had_text = false;
  for (std::size_t li = 0; li < lines.size(); ++li) {
    const LineSlot& slot = slots[li];
    last_slot = &slot;
    x = slot.x;
    // Stays true for the rest of the line once a field is placed, so later texts keep using
    // after_baseline.
    bool after_field = false;
    bool first = true;
    last_line_had_text = false;
    for (const SentencePiece& piece : lines[li]) {
      if (const auto* t = std::get_if<std::string>(&piece)) {
        const float w = m.width(*t);
        float at = x;
        float baseline = after_field ? slot.after_baseline : slot.baseline;
        // Only a leading text is right-aligned. If clip_left stops it from moving far enough left,
        // it ends to the right of slot.x, and x follows its real end.
        if (first && slot.right_aligned) at = std::max(clip_left + 6, slot.x - w);
        out.texts.push_back({*t, at, baseline, piece_number++});
        x = at + w + slot.gap;
        last_line_had_text = true;
      } else {
        const auto& name = std::get<FieldPiece>(piece).name;
        const auto it = std::find_if(fields.begin(), fields.end(), [&](const SentenceField& f) { return f.name == name; });
        const auto index = static_cast<std::size_t>(it - fields.begin());
        // A field is placed once; a repeated placeholder takes no room and leaves the running x as
        // it was.
        if (placed[index]) continue;
        float at = x;
        if (first) {
          at = slot.field_x;
        } else if (!after_field) {
          // The first field after leading text sits 3 from that text instead of a full gap, but
          // not left of field_x. A text ending at 90 with gap 5 leaves x at 95, so the field goes
          // to 93, or to 110 if field_x is 110.
          at = std::max(slot.field_x, x - slot.gap + 3);
        }
        placed[index] = true;
        out.fields.push_back({it->name, at, slot.field_y, at + it->width, slot.field_y + it->height});
        x = at + it->width + slot.gap;
        after_field = true;
      }
      first = false;
    }
  }
  // Fields a translation lost go after the last line, 8 pt apart.
  float next = last_line_had_text ? x : last_slot->field_x;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (placed[i]) continue;
    out.fields.push_back({fields[i].name, next, last_slot->field_y, next + fields[i].width, last_slot->field_y + fields[i].height});
    next += fields[i].width + 8;
  }
  // Placement follows the template, where a translation may reorder the fields, so the offered
  // order is restored here.
  std::stable_sort(out.fields.begin(), out.fields.end(), [&](const PlacedField& a, const PlacedField& b) {
    const auto pos = [&](const std::string& n) {
      return std::find_if(fields.begin(), fields.end(), [&](const SentenceField& f) { return f.name == n; }) - fields.begin();
    };
    return pos(a.name) < pos(b.name);
  });
  return out;
}

}  // namespace text
