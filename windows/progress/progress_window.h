#pragma once
// The progress window of one download: three tabs ("Download status", "Speed Limiter",
// "Options on completion"), the progress bar, the details toggle, pause/resume and Cancel, and
// the details area with the segment bar and the connections (web downloads) or the torrent tabs.
// It changes only its own state; what the user asks of the download comes back as one command a
// frame, which the App carries out. UI thread, inside the main window's frame.
#include <optional>

#include "app/app.h"
#include "app/slots/window_slots.h"
#include "app/progress/progress_commands.h"
#include "ui/dialog/dialog_runner.h"
#include "windows/progress/status_texts.h"

namespace progress {

// What the window reads of the download's running job: its engine copy, its rate and, for a
// torrent, its connected peers.
[[nodiscard]] LiveState live_state(const app::ListEntry& entry);

// The body at the pane's corner; `command` may already hold the caption's answer.
[[nodiscard]] app::ProgressCommand progress_window_body(dialog::BodyContext& b, app::App& app, app::ProgressWindow& w,
                                                        const app::ListEntry& entry);

// Shows the window ("progress-" and the download id) for one frame. The commands that keep the
// window open are carried out as the window's frame asks for them; Cancel, Close and a hide come
// back from here, in the frame the window closes.
[[nodiscard]] std::optional<app::ProgressCommand> open_progress_window(app::App& app, app::ProgressWindow& w,
                                                                       const app::ListEntry& entry);

}  // namespace progress
