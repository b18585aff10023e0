#pragma once
// The file pickers the App asks for: started in the main window's frame, their answers handed
// to the App's steps in a later one (moves, export and import, torrent files). UI thread, inside
// the main window's frame.
namespace app {
struct App;
}

namespace mainwin {

void run_app_pickers(app::App& app);

}  // namespace mainwin
