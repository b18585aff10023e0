#pragma once
// What the user dropped on the main window or the drop target, one drop's texts at a time (a file
// as its full path, a dragged link as its text), sent where each belongs: address lists to the
// list import, links to link intake (two or more to the link grabber), magnet links and .torrent
// files to link intake, anything else to a notice naming it. UI thread.
#include <string>
#include <vector>

#include "app/app.h"

namespace app {

void take_dropped_items(App& app, const std::vector<std::string>& items);

}  // namespace app
