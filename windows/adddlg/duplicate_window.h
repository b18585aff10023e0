#pragma once
// The duplicate address window ("duplicate", "Duplicate download link"): the address that is
// already in the list and the three ways to go on (a numbered name, replacing the existing file,
// showing the existing download), OK and Cancel. UI thread.
#include <cstdint>
#include <optional>
#include <string_view>

#include "app/app.h"
#include "ui/dialog/dialog_runner.h"

namespace adddlg {

// none while open; 0 when cancelled; else the chosen answer (1, 2 or 3), which `chosen` holds
// frame by frame. `width`: the window's, in points.
[[nodiscard]] std::optional<std::uint8_t> duplicate_body(dialog::BodyContext& b, std::string_view address,
                                                         std::uint8_t& chosen, float width);

// The dialog pass's step: the question on screen (else the oldest waiting one), and its answer
// carried out.
void run_duplicate_window(app::App& app);

}  // namespace adddlg
