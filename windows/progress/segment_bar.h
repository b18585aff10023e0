#pragma once
// The segment bar of the progress window: a framed 13-point strip of 511 columns standing for
// the file, filled where each segment has downloaded, with a one-column mark at each segment's
// start, under its caption. At the body origin. UI thread, inside the window's frame.
#include <span>

#include "ui/dialog/dialog_runner.h"
#include "windows/progress/segment_marks.h"

namespace progress {

void segment_bar(dialog::BodyContext& b, std::span<const SegmentSpan> segments, std::optional<std::uint64_t> size);

}  // namespace progress
