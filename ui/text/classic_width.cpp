/*
 * Looks up a text's rounded width in a table and shapes the text only on a miss. Table, shaper and
 * counter belong to one thread, so no lock is needed.
 */
#include "ui/text/classic_width.h"

#include <cmath>
#include <string>
#include <unordered_map>

#include "ui/fonts/text_shaper.h"

namespace text {
namespace {

constexpr float kClassicPixels = 12;

struct Widths {
  fonts::TextShaper shaper{fonts::Family::ui, kClassicPixels};
  std::unordered_map<std::string, std::uint32_t> known;
  std::uint64_t measured = 0;
};

Widths& widths() {
  thread_local Widths w;
  return w;
}

}  // namespace

std::uint32_t classic_text_width(std::string_view text) {
  Widths& w = widths();
  if (const auto it = w.known.find(std::string(text)); it != w.known.end()) return it->second;
  ++w.measured;
  // Negative widths become 0 before the cast, which would wrap them to huge numbers.
  const auto width = static_cast<std::uint32_t>(std::max(0L, std::lround(w.shaper.width(text))));
  w.known.emplace(std::string(text), width);
  return width;
}

std::uint64_t classic_widths_measured() { return widths().measured; }

}  // namespace text
