#pragma once
// Publishes every window's node table on the desktop's accessibility bus, so that screen readers
// and automation tools see the program's windows and controls and act on them. The work runs on a
// thread of its own ("accessibility"); the UI thread never waits for it.
namespace a11y {

// Starts the publishing when an accessibility bus is reachable; nothing when it is already
// started, when there is no bus (the check runs on the new thread) or NO_AT_BRIDGE is "1". Called
// by the window shell when it opens its first window. UI thread.
void start_accessibility();

// Withdraws the program from the bus and ends the thread; nothing when not started. UI thread,
// when the windows have closed.
void stop_accessibility();

}  // namespace a11y
