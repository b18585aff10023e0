#pragma once
// Finished torrents shared on after their download: resumed in the session while the user keeps
// sharing (once at start, and when the switch is turned on), forgotten when it is turned off.

#include "app/app.h"

#include <set>
#include <string>
#include <vector>

namespace torrents {

// Resumes (`resume`) or forgets, files kept, the listed torrents off the UI thread. Nothing for an
// empty list; forgetting needs a running session, resuming starts one (keeping `keep`). A torrent
// that fails is skipped.
void apply_sharing(app::App& app, const std::set<std::string>& keep, std::vector<std::string> hashes, bool resume);

// Once per frame from the torrent upkeep: the first frame shares the finished torrents still under
// their limits when keep-sharing is on; a later change of the switch resumes or forgets them.
void follow_keep_sharing(app::App& app);

}  // namespace torrents
