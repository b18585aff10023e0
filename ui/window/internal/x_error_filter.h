#pragma once
// Xlib's protocol errors that are no fault of the program: a window gone a moment before SDL wrote
// to it. SDL wakes a waiting event loop from any thread by sending an event to the window it waits
// on, which the UI thread may just have destroyed; and it answers a clipboard request by writing
// the text into the asker's window, which a reader that gave up waiting has destroyed. Xlib's
// default handler ends the process on any error, so a message or property sent to a window that is
// gone is dropped; every other error goes on to the handler installed before.
namespace window::internal {

// After SDL's video part is up; again puts it back on top of a handler installed since. Any thread.
void install_x_error_filter();

}  // namespace window::internal
