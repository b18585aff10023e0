#pragma once
// The crash report window: at the start after a crash, freeze or panic, the report the crash
// monitor left (the newest one not shown before, made readable with a release's symbols when it
// lacks them) with what the user may add, the issue search's answer, and Send on GitHub (the new-issue form opened in the browser, filled in, nothing sent by
// the program), Copy report, Open folder and Close. UI thread, from the main window's dialog pass.

#include <filesystem>

#include "crash/code_host.h"

namespace app {
struct App;
}

namespace crashui {

// Looks for a report in `data_folder` once, opens the window over the App's `crash_report`
// slot, and draws it while open.
void run_crash_report_window(app::App& app, const std::filesystem::path& data_folder, const crash::CodeHost& host);
// The same with the program's data folder and code host.
void run_crash_report_window(app::App& app);

}  // namespace crashui
