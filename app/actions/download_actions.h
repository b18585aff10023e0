#pragma once
// The commands that start and stop downloads of the list. Ids that name no download are
// skipped. UI thread.

#include <cstdint>
#include <filesystem>
#include <span>

#include "app/app.h"

namespace app {

// Stops every target that runs and marks it stopped by the user, so its queue does not start it
// again; the others are left alone.
void stop_downloads(App& app, std::span<const std::uint64_t> ids);

// Starts every target that does not run and is Queued, Stopped or Error, or Complete with a
// gallery part (a gallery fetches what it lacks): one alone with its progress window, several
// without, a slice per step (app/actions/sliced_commands.h).
void resume_downloads(App& app, std::span<const std::uint64_t> ids);
// One row of a Resume of several (app/actions/sliced_commands.h), as it stands when reached.
void resume_one_of_many(App& app, std::uint64_t id);

// Asks before the download is fetched anew from the start (the confirmation window does it);
// nothing for a running download, a torrent or a video.
void ask_redownload(App& app, std::uint64_t id);
// The answer Yes: the download starts again from the start. A finished file stays where it is
// while the new download runs and is replaced by it once that completes.
void redownload(App& app, std::uint64_t id);

// Move/Rename of one download: a running one, or one partly downloaded, gets the notice that it
// must finish first; otherwise it waits in `pending_move` for the save picker's answer
// ("app-move-rename"), which opens in its folder with its name proposed.
void start_move_rename(App& app, std::uint64_t id);
// The picker's answer for the pending move.
void finish_move_rename(App& app, const std::filesystem::path& target);

// Move/Rename of several: the folder picker ("app-move-many") opens where the first movable one
// lies; the answer goes to move_many_to (app/files/moves.h).
void start_moving_together(App& app, std::span<const std::uint64_t> ids);

// The targets' archives join the extraction queue, asked by the user (extracted again when this
// run did already); downloads that are no finished archive are left out.
void extract_downloads(App& app, std::span<const std::uint64_t> ids);

// Sets the speed limiter on or off and hands every running job its limit: its own when it has
// one, else the limiter's (none while off). Video and gallery jobs keep theirs.
void set_limiter(App& app, bool on);

}  // namespace app
