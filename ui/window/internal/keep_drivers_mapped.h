#pragma once
// Under the address sanitizer, the libraries a window's drawing loaded stay mapped until the
// process ends. Mesa unloads its GL driver (and SDL the GL library) once the last window or the X
// display closes, with the driver's own tables still allocated; the leak check runs at exit, after
// that, and can then neither name the library that held the memory nor follow the pointers its
// tables keep, so every program that ever drew a window ended with a leak report naming no module.
// Kept mapped, the memory is the driver's for the process's life, as it is on any other run. In
// other builds this does nothing.
namespace window::internal {

// After a window's renderer started (every library it loads is loaded by then). The UI thread.
void keep_drivers_mapped();

}  // namespace window::internal
