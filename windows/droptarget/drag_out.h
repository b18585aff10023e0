#pragma once
// Dragging finished downloads out of the main window into a file manager or another program: the
// list calls this when a drag of its rows begins, while the button that pressed on them is still
// held. The outcome ("dropped", "cancelled" or why it could not start) is logged. UI thread.
#include <cstdint>
#include <filesystem>
#include <vector>

namespace droptarget {

void drag_files_out(const std::vector<std::filesystem::path>& files);
// The same for a press that went down in another of the program's windows (a dialog's), by its
// shell window id.
void drag_files_out(const std::vector<std::filesystem::path>& files, std::uint64_t from_window);

}  // namespace droptarget
