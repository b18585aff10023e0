#pragma once
// The status strip along the bottom of the main window. At its start: how many downloads the list
// shows ("{n} download" or "{n} downloads" by the UI language's plural rules) and, with two or more
// selected, three spaces and "{n} selected"; from 8 points in, ending at the window's middle at the
// latest, cut with a tooltip of the whole text. At its end: the running downloads and their total
// speed, ending 10 points before the window's edge, cut to what is left beside the count. Both
// lines are centred 11 points above the window's bottom, mirrored in a right-to-left UI. A text
// node per line (ids "strip-left" and "strip-right") for the test driver and assistive tools.
#include <cstddef>
#include <optional>
#include <string>

#include "ui/widgets/mirror.h"

namespace app {
struct App;
}
namespace fonts {
class TextShaper;
}
namespace text {
class TextPainter;
}

namespace mainwin {

inline constexpr float kStripTextInset = 8;      // the count's start from the window's start edge
inline constexpr float kStripEndInset = 10;      // the running text's end from the far edge
inline constexpr float kStripLineAboveBottom = 11;  // the lines' middle above the bottom
inline constexpr float kStripGap = 12;           // kept free between the two texts

// The count text in the UI language.
[[nodiscard]] std::string strip_count_text(std::size_t shown, std::size_t selected);

// Where the strip's texts go, in points, left to right (mirrored when painted).
struct StripPlaces {
  float count_x = 0, count_limit = 0;  // the count starts at count_x and ends by count_limit
  float running_end = 0;               // the running text ends here
  float middle_y = 0;                  // the lines' middle
};
[[nodiscard]] StripPlaces strip_places(const widgets::RectF& strip);

// The texts of this frame: the count always, the running text while downloads run.
struct StripTexts {
  std::string count;
  std::optional<std::string> running;
};
// `shown`: the rows the list shows (it keeps them; counting them again would sort the whole list in
// every frame).
[[nodiscard]] StripTexts strip_texts(const app::App& app, std::size_t shown);

// Draws the strip into the current toolkit window in `strip` (points, left to right), inside the
// window's mirror span. UI thread.
void draw_status_strip(const StripTexts& texts, text::TextPainter& tp, const fonts::TextShaper& shaper,
                       const widgets::RectF& strip);

}  // namespace mainwin
