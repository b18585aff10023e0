#pragma once
// The feed and rule results of the logic step: feeds fetched when due, their new articles offered
// to the rules, the torrents that rules take added to the list, and the feeds window's messages.
// UI thread.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "app/app.h"

namespace app {

// Reads rss.json from the data folder into app.feeds (created here); the defaults without a data
// folder. An unusable file is set aside and warned about by the loader.
void open_feeds(App& app);
// Reads rss.json from `path` instead (tests and a data folder chosen by the caller).
void open_feeds_at(App& app, std::optional<std::filesystem::path> path);

// Writes the feeds; without a path, or while an unusable file could not be set aside, nothing. A
// failure is logged ("rss: {path} not saved: {error}") and the store stays as it is.
void save_feeds(App& app);

// Starts the fetch of the feed unless it is being fetched already or does not exist.
void refresh_feed(App& app, std::uint64_t feed_id);

// Once per frame: takes the results of finished tasks, applies them, starts the rule tasks and the
// due feeds, and saves the feeds when anything changed.
void handle_feed_results(App& app);

}  // namespace app
