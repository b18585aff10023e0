#pragma once
// Reading the clipboard's text without holding up a frame. Each read runs on a worker thread of its
// own ("clipboard read") over an X connection of its own: it asks the clipboard's owner for its text
// and gives up after kClipboardReadDeadline, and the window takes the answer in a later frame.
// Nothing here takes the clipboard or changes it, so an owner that never answers costs nothing but
// the paste. While this program owns the clipboard, SDL answers the worker from the UI thread's
// event pump, which keeps running during the read.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ui/widgets/frame_input.h"

namespace window {

inline constexpr std::chrono::milliseconds kClipboardReadDeadline{3000};

struct ClipboardRead;  // one read's answer cell, shared by its worker and the UI
using ClipboardReadRef = std::shared_ptr<ClipboardRead>;

struct ClipboardAnswer {
  bool done = false;  // the worker has answered
  // The clipboard's text in UTF-8; nothing when it holds none, has no owner or gave no answer in time.
  std::optional<std::string> text;
};

// Starts a read and returns at once; the worker asks the window for a frame when it has answered.
// UI thread.
[[nodiscard]] ClipboardReadRef start_clipboard_read();
// Where the read stands; a null read is answered without text. UI thread.
[[nodiscard]] ClipboardAnswer clipboard_answer(const ClipboardReadRef& read);
// The text of the latest read that gave one ("" before any), for the toolkit's own clipboard
// callback, which must not block. UI thread.
[[nodiscard]] const char* last_clipboard_text();

// A paste key pressed in the editor `target` of the window being drawn: starts a read for it, unless
// a paste read is running in this window already. UI thread, inside the window's frame.
void start_paste_read(std::uint64_t target);
// Before each frame of a window, with its UI state current (the shell): an answered paste read goes
// into the frame's input, its text in `paste` for its editor `paste_target`. An editor that is not
// drawn in that frame never gets it. UI thread.
void deliver_paste(widgets::FrameInput& in);
// The frame's pasted text when it is for `target`, once. UI thread.
[[nodiscard]] std::optional<std::string> take_paste(widgets::FrameInput& in, std::uint64_t target);

// The read itself, over a connection of its own to `display` ("" for $DISPLAY), blocking up to
// `deadline` (longer only while a large text keeps arriving in pieces). Nothing on any failure.
// Any thread; on the UI thread only while another program owns the clipboard.
[[nodiscard]] std::optional<std::string> read_x_clipboard(const std::string& display,
                                                          std::chrono::milliseconds deadline);

}  // namespace window
