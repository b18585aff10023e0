#pragma once
// What a progress window asks of the App for its download, and how the App carries it out: stop,
// start, stop and close, the download's own speed limit, a torrent's upload limit and file
// choice, close, hide. Also the after-done flags the window's completion choices arm. UI thread.
#include <cstdint>
#include <optional>
#include <vector>

#include "app/app.h"
#include "app/slots/window_slots.h"

namespace app {

struct ProgressCommand {
  enum class Kind : std::uint8_t {
    none,
    stop,            // Pause
    start,           // Resume
    stop_and_close,  // Cancel
    speed_limit,
    upload_limit,
    file_choice,
    close,
    hide,
  };
  Kind kind = Kind::none;
  bool on = false;
  std::uint64_t bytes_per_second = 0;
  bool remember = false;
  ProgressWindow::FileChoice files{};
};

// Carries out one command of the window of download `id`. Commands for a download that is gone
// are dropped, but a stop still marks the id stopped by the user.
void carry_out_progress_command(App& app, std::uint64_t id, const ProgressCommand& command);

// The flags of run_after_done the window's completion choices give: none while it shows the
// download complete dialog instead. Pure.
[[nodiscard]] std::optional<std::uint32_t> completion_flags(const ProgressWindow& window);

}  // namespace app
