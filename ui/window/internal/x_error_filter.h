#pragma once
// The program's X protocol errors. Xlib's default handler (and SDL's, which passes on to it) ends
// the process on any error, while nearly all of ours are a window gone before a request reached it:
// SDL wakes a waiting event loop from any thread by sending an event to the window it waits on,
// which the UI thread may just have destroyed; it answers a clipboard request by writing into the
// window of an asker that gave up waiting; and any client of the display (xkill, a session manager,
// `xdotool windowclose`) may destroy one of our windows while SDL, the toolkit and OpenGL still
// draw into it. So no error ends the program: the first ones are logged (a message or property sent
// to a window that is gone is dropped without a word) and the program goes on; the shell closes a
// window that was destroyed under it.
namespace window::internal {

// Before SDL's video part starts (SDL keeps the handler it finds, and puts it back as it ends) and
// after it is up (on top of SDL's own, which ends the process). Any thread.
void install_x_error_filter();

// Whether the X window still exists, asked without a word in the log when it does not. Blocks
// for one round trip to the X server. The thread that asks.
[[nodiscard]] bool window_still_exists(void* display, unsigned long window);

// How many errors were logged or dropped so far (for tests).
[[nodiscard]] unsigned long x_errors_seen();

}  // namespace window::internal
