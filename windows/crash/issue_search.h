#pragma once
// The crash report window's worker: it asks the issue tracker, on a thread of its own, whether an
// issue already quotes the report's signature, and leaves the answer where the window reads it.
// The report itself was analysed by the crash monitor with the symbols on hand when it was
// written; nothing is fetched for it here.

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "crash/code_host.h"
#include "windows/crash/report_texts.h"

namespace crashui {

struct ReportShared {
  std::mutex mutex;
  ReportProgress progress;
};

// Starts the search (none for an empty signature: the window shows no search). `repaint` is
// asked after each change, from the worker's thread. The thread ends on its own; the window may
// close before it does.
[[nodiscard]] std::shared_ptr<ReportShared> start_issue_search(std::string signature, crash::CodeHost host,
                                                               std::function<void()> repaint);

// The build's code host, or for tests the loopback address of a fake in VORQ_TEST_CODE_HOST
// ("http://127.0.0.1:<port>"); any other value is ignored, so it can't send reports elsewhere.
[[nodiscard]] crash::CodeHost report_code_host();

}  // namespace crashui
