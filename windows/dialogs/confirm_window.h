#pragma once
// The confirmation window ("confirm-" and the question's English title): a question with Yes and
// No, in a window of its own. Two questions with different titles get two windows; one title shares
// its window and grown height. Closing the window counts as No. UI thread, inside a frame of the
// opener's window.
#include <optional>

#include "app/app.h"
#include "app/slots/window_slots.h"
#include "windows/dialogs/message_bodies.h"

namespace dialogs {

// none while the window stays open, else the answer.
[[nodiscard]] std::optional<Answer> confirm_window(const app::ConfirmRequest& request);

// The main window's dialog pass: shows the App's pending question and, on Yes, carries out its
// step; either answer drops the question.
void run_confirm_window(app::App& app);

}  // namespace dialogs
