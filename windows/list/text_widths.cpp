/*
 * Looks each text up in a map and has the painter measure it only on a miss.
 */
#include "windows/list/text_widths.h"

namespace list {

float TextWidths::width(text::TextPainter& tp, const void* face, float size, std::string_view text) {
  // The size is tested before the insert, so the map can reach 4097 texts; the next call then
  // empties it, even for a text it holds.
  if (face != face_ || size != size_ || widths_.size() > kKept) {
    widths_.clear();
    face_ = face;
    size_ = size;
  }
  const auto [at, added] = widths_.try_emplace(std::string(text), 0.0f);
  if (added) at->second = tp.width(text);
  return at->second;
}

}  // namespace list
