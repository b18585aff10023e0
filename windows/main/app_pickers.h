#pragma once
// The file pickers the App asks for: started in the main window's frame, their answers handed
// to the App's steps in a later one (moves, export and import, torrent files, theme files). UI
// thread, inside the main window's frame.
namespace app {
struct App;
class ActionWindow;
}

namespace mainwin {

void run_app_pickers(app::App& app, app::ActionWindow& window);

}  // namespace mainwin
