#pragma once
// The torrent session's part of the global speed limit: half of it, or all the engine leaves
// unused, in steps of an eighth; a lower share applies at once, a higher one 3 s after the last
// change. Once per frame, before the engine's share is set. UI thread.

#include "app/app.h"

namespace torrents {

void share_global_limit(app::App& app);

}  // namespace torrents
