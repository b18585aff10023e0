#pragma once
// Dragging finished files out of the program into a file manager or another program, as an XDND
// source on a connection of our own: the files go as a text/uri-list of file: URIs (and as their
// paths for targets that take only text). The drag follows the pointer while the button that
// started it is held; releasing it over a window that accepted the drag drops the files, Escape or
// a release anywhere else cancels.
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

struct _XDisplay;

namespace platform {

// The window the pointer's button went down in: its connection holds the pointer until the button
// is released, so the drag takes the pointer over from it, and gives that window a release of the
// button at the end (it never saw the real one).
struct DragFrom {
  _XDisplay* display = nullptr;  // the window's own connection (the toolkit's); null: none to release
  unsigned long window = 0;
  unsigned button = 1;  // the X button held
};

enum class DragOutcome : unsigned char { dropped, cancelled };

// "dropped" or "cancelled".
[[nodiscard]] std::string_view outcome_text(DragOutcome outcome);

// Starts the drag of `files` (absolute paths) and returns at once; `done` gets the outcome, or the
// error text of a drag that could not start ("no display", "the pointer is held by another
// program"), on the drag's thread. The pointer is taken from `from` here, on the calling thread,
// which must be that connection's (the UI thread). An empty list answers "nothing to drag".
void start_file_drag(std::vector<std::filesystem::path> files, const DragFrom& from,
                     std::function<void(std::expected<DragOutcome, std::string>)> done);

}  // namespace platform
