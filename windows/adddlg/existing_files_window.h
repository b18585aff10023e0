#pragma once
// The "Files already there" window ("existing-files"): some of a torrent's files already lie in
// the folder chosen for it; the first one found, how many others there are, and whether to use
// them (Yes) or go back and choose another folder (No). UI thread.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "app/app.h"
#include "app/slots/window_slots.h"
#include "ui/dialog/dialog_runner.h"

namespace adddlg {

// The first of `found` written out (what is not valid Unicode replaced) and `count`; an empty
// record for a count of 0.
[[nodiscard]] app::ExistingFilesNotice existing_files(std::span<const std::filesystem::path> found, std::uint64_t count);

// The line under the path: the plural of count - 1 ("and {n} other file(s)"); none below 2.
[[nodiscard]] std::optional<std::string> other_files_line(std::uint64_t count);

// none while open, else true for Yes (use the files) and false for No (or the window closed).
[[nodiscard]] std::optional<bool> existing_files_body(dialog::BodyContext& b, const app::ExistingFilesNotice& record);
[[nodiscard]] std::optional<bool> show_existing_files_window(const app::ExistingFilesNotice& record);

// The dialog pass's step: the App's question, forgotten once answered.
void run_existing_files_window(app::App& app);

}  // namespace adddlg
