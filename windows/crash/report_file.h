#pragma once
// The crash reports the crash monitor leaves in the data folder's "crashes" folder, read back at
// the program's next start: which one has not been shown yet, and the report as a record (kind
// from the file name, signature, version, system and installer from its lines, the dump beside
// it). Shown reports are listed in "crashes/shown.txt", one file name a line, so each report is
// offered once. Here they are only read (a report made readable with a release's symbols is
// rewritten by report_symbols); none is moved or removed. Any thread.

#include <filesystem>
#include <optional>

#include "crash/report.h"

namespace crashui {

// The newest report (by its name, which starts with its time) not listed as shown; none.
[[nodiscard]] std::optional<std::filesystem::path> unseen_report(const std::filesystem::path& data_folder);
// Lists the report as shown.
void mark_shown(const std::filesystem::path& data_folder, const std::filesystem::path& report);
// None when the file can't be read.
[[nodiscard]] std::optional<crash::ReportRecord> read_report_file(const std::filesystem::path& report);

}  // namespace crashui
