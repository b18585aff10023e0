#pragma once
// File and folder pickers that never block a frame: each runs on a worker thread of its own (the
// desktop's dialog is modal for that thread only), and the window that asked takes the answer in a
// later frame. Requests are told apart by a key text ("app-torrent-file", "category-folder"...);
// the answer waits in the asking window's UI state under ("pick", key) until it is taken.

#include <string_view>

#include "windows/pickers/pick_request.h"

namespace winui {

// Starts a picker for `key` unless one is running or its answer was not taken yet (the new request
// is then dropped); returns at once. The worker asks the window for a frame when it has answered,
// so the answer arrives without input. UI thread, inside the asking window's frame.
void pick_file_async(std::string_view key, PickRequest request);

// Nothing while no picker runs for `key` or its dialog is still open; the answer exactly once when
// it has closed (an answer without a path when it was closed without a choice); a new picker can
// then start for the key. Call it in every frame the asking window draws. UI thread.
[[nodiscard]] std::optional<PickAnswer> take_picked_file(std::string_view key);

}  // namespace winui
