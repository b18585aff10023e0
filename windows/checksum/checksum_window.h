#pragma once
// The checksum windows ("checksum-" and the download's id, "Verify checksum", 430 x 118 points, 30
// more while the file's own checksum is shown): the expected checksum typed or pasted, the check
// of a finished file on a worker thread with its progress and result, and for an unfinished
// download the checksum kept for the check at its end. UI thread, inside the main window's frame
// (the opener) and the dialog window's own (the body).

#include <cstdint>
#include <optional>
#include <vector>

#include "app/checksum/checksum_dialog.h"
#include "engine/files/hash.h"
#include "ui/dialog/dialog_runner.h"

namespace app {
struct App;
}

namespace checksum {

inline constexpr float kChecksumWidth = 430, kChecksumHeight = 118, kMismatchRow = 30;

struct ChecksumOutcome {
  enum class Kind : std::uint8_t { open, closed, saved };
  Kind kind = Kind::open;
  std::optional<verify::Hash> hash{};  // saved: the download's checksum becomes this
};

// The file's digest while it differs from the typed checksum after a finished check; the window
// then shows it in a row of its own.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> mismatch_digest(const ChecksumDialog& dialog);

// Draws the body for one frame; `extra` is 30 while the mismatch row is shown.
[[nodiscard]] ChecksumOutcome checksum_body(dialog::BodyContext& b, ChecksumDialog& dialog,
                                            const std::optional<std::vector<std::uint8_t>>& mismatch, float extra);

// Shows the window of the App's checksum window for `item_id`; a check still running when it
// closes is handed to the App to be told in a notice.
[[nodiscard]] ChecksumOutcome open_checksum_dialog(app::App& app, std::uint64_t item_id);

// The main window's pass: every checksum window, the answers applied (a saved checksum stored
// with its download), closed windows dropped, and the results of checks whose windows closed.
void run_checksum_windows(app::App& app);

}  // namespace checksum
