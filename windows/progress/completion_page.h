#pragma once
// The "Options on completion" page of the progress window: where the file is saved, whether the
// download complete dialog shows, and, when it does not, the hang-up, exit and turn-off choices
// the App runs when the download completes. Only the window's state changes. At the body origin.
// UI thread, inside the window's frame.
#include "app/app.h"
#include "app/slots/window_slots.h"
#include "ui/dialog/dialog_runner.h"

namespace progress {

void completion_page(dialog::BodyContext& b, app::ProgressWindow& w, const store::Item& item);

}  // namespace progress
