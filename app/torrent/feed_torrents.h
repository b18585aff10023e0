#pragma once
// What followed feeds need of the torrent side: listing the torrent a rule found in the App's own
// session, the files of it already on disk, and adding it to the list.

#include "app/app.h"

namespace torrents {

// Fills the feeds' torrent hooks (app.feeds must exist). UI thread.
void connect_feed_torrents(app::App& app);

}  // namespace torrents
