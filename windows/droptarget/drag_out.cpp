/*
 * Starts a file drag out of one of the program's windows and logs how it ended. The shorter
 * overload stands for the main window and hands over to the other.
 */
#include "windows/droptarget/drag_out.h"

#include "core/log.h"
#include "platform/file_drag.h"
#include "ui/window/window_options.h"
#include "windows/droptarget/x11_handles.h"

namespace droptarget {

void drag_files_out(const std::vector<std::filesystem::path>& files) { drag_files_out(files, window::kMainWindowId); }

void drag_files_out(const std::vector<std::filesystem::path>& files, std::uint64_t from_window) {
  platform::DragFrom from;
  // Without handles `from` keeps its defaults, and the drag is started all the same.
  if (const auto main = x11_handles(from_window)) {
    from.display = main->display;
    from.window = main->window;
  }
  // Captured by value, so the callback holds no reference to the caller's `files`.
  const std::size_t count = files.size();
  platform::start_file_drag(files, from, [count](std::expected<platform::DragOutcome, std::string> outcome) {
    static logging::Logger log = logging::get("zarodownload::dnd");
    if (outcome) {
      log.info("drag of {} file(s) out: {}", count, platform::outcome_text(*outcome));
    } else {
      log.warn("drag of {} file(s) out failed: {}", count, outcome.error());
    }
  });
}

}  // namespace droptarget
