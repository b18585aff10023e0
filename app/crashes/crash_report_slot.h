#pragma once
// The App's slot of the crash report window: open while it holds a value. What the window read
// and its worker found sit behind `state` (the window family's record); the rest is the user's.

#include <memory>
#include <optional>
#include <string>

namespace app {

struct CrashReportWindow {
  std::shared_ptr<void> state;
  std::string what;                   // "What were you doing when it happened?"
  std::optional<std::string> notice;  // the last action's message, in place of the status
  bool attach_dump = false;
};

}  // namespace app
