#pragma once
// The crash report window's worker: on a thread of its own it first runs the caller's step (the
// symbols of a release, report_symbols.h), then asks the issue tracker whether an issue already
// quotes the report's signature, and leaves what it found where the window reads it.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "crash/code_host.h"
#include "windows/crash/report_texts.h"

namespace crashui {

struct ReportShared {
  std::mutex mutex;
  ReportProgress progress;
  std::optional<std::string> readable_text;  // the report again, with the symbols fetched for it
};

// Starts the worker: `first` (when given), then the search (none for an empty signature: the
// window shows no search). `repaint` is asked after each change, from the worker's thread. The
// thread ends on its own; the window may close before it does.
[[nodiscard]] std::shared_ptr<ReportShared> start_issue_search(std::string signature, crash::CodeHost host,
                                                               std::function<void()> repaint,
                                                               std::function<void(ReportShared&)> first = {});

// The build's code host, or for tests the loopback address of a fake in VORQ_TEST_CODE_HOST
// ("http://127.0.0.1:<port>"); any other value is ignored, so it can't send reports elsewhere.
[[nodiscard]] crash::CodeHost report_code_host();

}  // namespace crashui
