#pragma once
// Which of the program's windows are open, kept for crash reports and logged as windows open and
// close. Each frame names the windows it shows; after the frame the changes against the frame
// before are logged ("window opened: ", "window closed: ") and that set becomes the one a report
// reads. Per UI thread (thread-local sets).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace crash {

// The window `name` is drawn in this frame.
void note_window_shown(std::string_view name);
// After the frame's windows are drawn: logs the opened and the closed ones, in sorted order, when
// the set changed; the frame's set becomes the last frame's. The number of windows of the frame.
std::size_t log_window_changes();
// The windows of the last completed frame, sorted.
[[nodiscard]] std::vector<std::string> window_names();

}  // namespace crash
