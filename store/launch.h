#pragma once
// Starting other programs: a program run to its end under a time limit, the system's default
// handler for addresses and files, and the check for a finished download whose file is gone.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/run_program.h"
#include "store/list_records.h"

namespace launch {

// Programs run to their end under a time limit (platform/run_program.h).
using platform::duration_text;
using platform::run_and_wait;

// Hands an address or path to the desktop's default handler (xdg-open, with an argument vector,
// never a shell) on a thread of its own named "launch"; returns at once. Texts beginning with "-"
// are refused, so none can pass as an option.
void open_with_system(std::string text);
// A path is made absolute first, so no file name can pass as an option.
void open_path_with_system(const std::filesystem::path& path);
// For texts that came from outside (web answers, feeds): only http(s) addresses and absolute
// local paths pass.
[[nodiscard]] bool may_open_outside_text(std::string_view text);

// True when the item is complete, its file cannot be examined and the file's folder exists.
[[nodiscard]] bool finished_file_gone(store::DownloadStatus status, const std::filesystem::path& file);

}  // namespace launch
