#pragma once
// The Helpers window's state ("video-helpers"): which copy of yt-dlp, ffmpeg and gallery-dl the
// program runs, a program the user picked being checked and registered on a thread of its own,
// and the return to the program's own copy. Owned by the window that opened it (the video
// window). UI thread unless a comment says otherwise.

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "tools/registry/tool_kind.h"

namespace app {

// The outcome of one program check, written by its thread.
struct ProgramCheckSlot {
  std::mutex mutex;
  bool finished = false;
  std::optional<std::string> message;  // the error's text; none when the program was taken
};

struct HelpersWindow {
  std::optional<std::filesystem::path> tools_folder;
  std::array<std::optional<tools::Installed>, 3> status{};  // by ToolKind
  std::optional<std::string> message;
  std::optional<tools::ToolKind> pending;
  std::shared_ptr<ProgramCheckSlot> pending_slot;
};

// A state over the tools folder with its status read.
[[nodiscard]] HelpersWindow open_helpers_window();
// Reads the three programs' status again; nothing without a tools folder.
void refresh_tool_status(HelpersWindow& window);
// A program check that finished: its message kept, the status read again. True when one did.
bool take_program_check(HelpersWindow& window);
// Starts checking and registering `exe` as the program of `kind` on a thread of its own, which
// calls `wake` when done; the window follows only this check. Nothing without a tools folder.
void start_program_check(HelpersWindow& window, tools::ToolKind kind, std::filesystem::path exe,
                         std::function<void()> wake);
// Goes back to the program's own copy of `kind`; a failed save becomes the message.
void use_own_copy(HelpersWindow& window, tools::ToolKind kind);

// The row's status line (translated, placeholders filled): `own` the user's registered program.
[[nodiscard]] std::string helper_status_line(const HelpersWindow& window, tools::ToolKind kind,
                                             const std::optional<tools::Installed>& own);

}  // namespace app
