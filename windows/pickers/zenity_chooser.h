#pragma once
// The fallback picker where no portal answers: zenity's file selection, run by argument vector
// through the tool runner (never a shell). Blocks its thread until the user closes the dialog.

#include <optional>
#include <string>
#include <vector>

#include "windows/pickers/pick_request.h"

namespace winui::zenity {

inline constexpr const char* kProgram = "/usr/bin/zenity";

// zenity's arguments for the request; every value is joined to its option with '=', so none can
// pass as an option of its own; a value that holds a line break is left out. Pure.
[[nodiscard]] std::vector<std::string> arguments(const PickRequest& request);

// The answer, or nothing when zenity cannot be run (not installed, no display).
[[nodiscard]] std::optional<PickAnswer> choose_file(const PickRequest& request);

}  // namespace winui::zenity
