#pragma once
// The tell-a-friend window ("tell-a-friend", "Tell a friend", 420 x 168 points, 13 more for each
// line of the recommendation past five): the recommendation in a sunken frame, Copy (also Enter),
// Email and Close, and the last outcome beside the buttons. UI thread, inside the main window's
// frame (the pass) and the dialog's own (the body).

#include "app/help/tell_friend.h"
#include "ui/dialog/dialog_runner.h"

namespace app {
struct App;
}

namespace helpwin {

inline constexpr float kTellWidth = 420, kTellHeight = 168;

// Draws the body for one frame with the window's extra height; true when it is to close.
[[nodiscard]] bool tell_friend_body(dialog::BodyContext& b, help::TellFriendWindow& window, float extra);

// The main window's pass: shown while App::tell_friend is set, which it clears when closed.
void run_tell_friend_window(app::App& app);

}  // namespace helpwin
