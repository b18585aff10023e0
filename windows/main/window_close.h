#pragma once
// The main window's close (the window manager's close button or Alt+F4) once the notification-area
// icon does not keep the window (windows/tray/tray_step.h): a close quits, the window goes away at
// once while the workers stop, and the list is saved when the App is dropped. UI thread.
namespace app {
struct App;
}

namespace mainwin {

// True: the window may close. Hides the main window and stops the workers the first time.
bool close_main_window(app::App& app);

}  // namespace mainwin
