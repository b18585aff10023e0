#pragma once
// The "Download status" page of the progress window: the address, then Status, File size,
// Downloaded, Transfer rate, Time left, Resume capability and, for a web download, Server, each
// label with its value, cut with the whole text as tooltip. At the body origin. UI thread,
// inside the window's frame.
#include "ui/dialog/dialog_runner.h"
#include "windows/progress/status_texts.h"

namespace progress {

void status_page(dialog::BodyContext& b, const store::Item& item, const LiveState& live);

}  // namespace progress
