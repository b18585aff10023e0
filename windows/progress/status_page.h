#pragma once
// The "Download status" page of the progress window: the address, then Status, File size,
// Downloaded, Transfer rate, Time left, Resume capability and, for a web download, Server, each
// label with its value, cut with the whole text as tooltip. The status is never cut: a long one
// (an error) takes more lines, and what stands below it in the window moves down by the room
// they take. At the body origin. UI thread, inside the window's frame.
#include <string>
#include <vector>

#include "ui/dialog/dialog_runner.h"
#include "ui/text/text_painter.h"
#include "windows/progress/status_texts.h"

namespace progress {

// The status's lines as the page paints them: wrapped to the room from its column to the page's
// right edge, one line when it fits. `text` is the dialog font at `scale` (window units a point).
[[nodiscard]] std::vector<std::string> status_lines(text::TextPainter& text, float scale, const std::string& status);
// How far (points) the rows under a status of that many lines, and the window's parts under the
// page, stand below their designed places.
[[nodiscard]] float status_room(std::size_t lines);

void status_page(dialog::BodyContext& b, const store::Item& item, const LiveState& live);

}  // namespace progress
