#pragma once
// The bodies of the small message windows: a wrapped message with OK (the notice), two fixed lines
// with OK (the download-limit notice) and a wrapped question with Yes and No (every confirmation).
// Each draws one frame at the pane's content corner, reads this frame's clicks and keys, and says
// whether the window is to close, or with which answer. Messages come translated; the button
// captions are translated here. A growing text keeps the height it needs beyond the window's own
// under the program's "grow" key of the window id. UI thread, inside the dialog window's frame.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/dialog/dialog_runner.h"

namespace dialogs {

enum class Answer : std::uint8_t { none = 0, yes = 1, no = 2 };

inline constexpr float kLineHeight = 13;

// `width`: the window's content width; `grown`: the height the window was sized with this frame.
[[nodiscard]] bool message_box_body(dialog::BodyContext& b, std::string_view message, float width,
                                    std::string_view window_id, float grown);
[[nodiscard]] bool limit_notice_body(dialog::BodyContext& b, const std::array<std::string, 2>& lines);
// `default_answer` (yes or no): the default button, which Enter answers.
[[nodiscard]] Answer yes_no_body(dialog::BodyContext& b, std::string_view question, std::string_view window_id,
                                 float grown, Answer default_answer);

}  // namespace dialogs
