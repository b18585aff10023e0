#pragma once
// Captions with access keys ("Cu&t"): their width, the underline of the key, the accessible
// label, and the widths of controls that carry them.
#include <optional>
#include <string>
#include <string_view>

#include "ui/text/text_measure.h"

namespace text {

struct StrippedCaption {
  std::string text;                       // every '&' removed
  std::optional<std::size_t> key_index;  // characters before the key character
};
// Every '&' removed (pairs too, as the width rules want); the key is the character after the first
// single '&'.
[[nodiscard]] StrippedCaption strip_access_marks(std::string_view caption);
// "&&" becomes '&', other '&' marks vanish: the name a screen reader announces.
[[nodiscard]] std::string accessible_label(std::string_view caption);
// A name from the user's data as a caption: every '&' doubled.
[[nodiscard]] std::string caption_from_name(std::string_view name);

struct Underline {
  float first = 0, last = 0;  // both included
  bool operator==(const Underline&) const = default;
};
// The underline of the key character of `caption` (marks removed) painted at origin_x.
[[nodiscard]] Underline access_key_underline(const TextMeasure& m, std::string_view caption, std::size_t key_index,
                                             float origin_x, bool right_to_left);

// A control's width for a caption of width w and a design width d: d while the caption fits with
// 4 pt spare and would not make it narrower, else ceil(w + 16).
[[nodiscard]] float caption_width_ceil(float caption_width, float design_width);

}  // namespace text
