#pragma once
// Xlib's protocol errors that are no fault of the program: a message SDL sends to one of our own
// windows just after the UI thread destroyed it (SDL wakes a waiting event loop from any thread by
// sending an event to the window it waits on). Xlib's default handler ends the process on any
// error, so those are dropped; every other error goes on to the handler installed before.
namespace window::internal {

// After SDL's video part is up; again puts it back on top of a handler installed since. Any thread.
void install_x_error_filter();

}  // namespace window::internal
