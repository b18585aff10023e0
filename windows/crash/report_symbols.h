#pragma once
// Making a release's crash report readable: when the dump's analysis lacks symbols and this copy
// was not built from source, the release's symbols are fetched into the data folder, the dump is
// analysed again and the report (its file and the window's text) gets the function names. The
// window shows the fetch's progress; a failed fetch is logged and shown, and the report stays as
// it was. Runs on the report worker's thread.

#include <filesystem>
#include <functional>

#include "crash/code_host.h"
#include "crash/report.h"
#include "windows/crash/issue_search.h"

namespace crashui {

// `repaint` is asked after each change of `shared`.
void fetch_report_symbols(ReportShared& shared, const crash::ReportRecord& report,
                          const std::filesystem::path& data_folder, const crash::CodeHost& host,
                          const std::function<void()>& repaint);

}  // namespace crashui
