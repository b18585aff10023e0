#pragma once
// Sentences with inline controls: a translated template whose "{name}" placeholders become edit
// boxes or check cells placed on the dialog's fixed line slots. Pure: gives where each text piece
// and each field goes; the caller paints and draws its controls there.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ui/text/text_measure.h"

namespace text {

struct SentenceField {
  std::string name;
  float width = 0, height = 0;
};

struct LineSlot {
  bool right_aligned = false;  // the leading text ends at x
  float x = 0, baseline = 0;   // the leading text
  float field_x = 0, field_y = 0;
  float gap = 0;                // after each piece
  float after_baseline = 0;     // text that follows a field
};

struct FieldPiece {
  std::string name;
};
using SentencePiece = std::variant<std::string, FieldPiece>;

// One template line as trimmed literal texts and offered fields; unknown "{names}" stay text.
[[nodiscard]] std::vector<SentencePiece> sentence_pieces(std::string_view line, std::span<const SentenceField> fields);

struct PlacedText {
  std::string text;
  float x = 0, baseline = 0;
  std::size_t piece_number = 0;
};
struct PlacedField {
  std::string name;
  float left = 0, top = 0, right = 0, bottom = 0;
};
struct SentenceLayout {
  std::vector<PlacedText> texts;
  std::vector<PlacedField> fields;  // in the order of the offered fields
};

// `clip_left`: the logical left edge of the clip rectangle (right-aligned texts start no further
// left than clip_left + 6).
[[nodiscard]] SentenceLayout layout_sentence(const TextMeasure& m, std::string_view templ,
                                             std::span<const SentenceField> fields, std::span<const LineSlot> slots,
                                             float clip_left);

}  // namespace text
