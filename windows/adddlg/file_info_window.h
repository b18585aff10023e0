#pragma once
// The download file-information window ("file-info", "Download File Info"): the address, the
// category, the target ("Save As") with its folder history and a folder picker, whether the folder
// becomes the category's own, a description, the server and what the probe learned of the file's
// size, and Download Later, Start Download and Cancel. A missing target folder is asked about in
// the create folder window before the choice goes on. UI thread.
#include <cstdint>
#include <optional>

#include "app/app.h"
#include "app/slots/window_slots.h"
#include "ui/dialog/dialog_runner.h"

namespace adddlg {

enum class FileInfoOutcome : std::uint8_t { open, start, later, cancel };

[[nodiscard]] FileInfoOutcome file_info_body(dialog::BodyContext& b, app::App& app, app::FileInfoWindow& window);

// The size text of the probe's state: "..." while it runs, "Error", "unknown", or the size.
[[nodiscard]] std::string probe_size_text(const app::FileInfoWindow& window);

// The dialog pass's step: the open window (its probe outcome taken first), its outcome turned
// into a download; then the next address waiting for the window.
void run_file_info_window(app::App& app);

}  // namespace adddlg
