#pragma once
// The file pickers of the list commands, asked of the window through App::picker_asks; the
// window hands each answer to its step by the picker's key. UI thread.
#include "app/app.h"

namespace app {

// Export: a save picker "app-export-vu2" or "app-export-txt" proposing "downloads.vu2" / ".txt".
void pick_export_file(App& app, bool vu2);
// Import: an open picker "app-import" for a .vu2 list, or for lists of addresses (txt, htm, html,
// csv), with "All files" besides.
void pick_import_file(App& app, bool vu2);
// Open torrent file: an open picker "app-torrent-file" for .torrent files.
void pick_torrent_file(App& app);
// Add a theme file: an open picker "app-theme-file" for theme and colour-scheme files, with "All
// files" besides (the window starts it in pywal's colours folder when there is one).
void pick_theme_file(App& app);

}  // namespace app
