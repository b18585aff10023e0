#pragma once
// Taking downloads out of the list for good, with or without their files on disk. Files of a
// download are its target file (when complete) and its part and state files; a folder is never
// deleted, so a gallery's folder and whatever else a target names that is no file stay. UI thread.

#include <chrono>
#include <cstdint>
#include <vector>

#include "app/app.h"

namespace app {

// Remove / Remove with files: asks first when confirm_delete is on (the main frame shows the
// question from `delete_confirm`), else removes at once. With `with_files` false the setting
// delete_files_too decides about the files.
void remove_downloads(App& app, const std::vector<std::uint64_t>& ids, bool with_files);

// Removes one download that is not running; unknown ids and running downloads are left alone. One
// whose files are being moved leaves once the move has ended (take_stopped_removals), its files
// deleted from where they went when asked.
void delete_download(App& app, std::uint64_t id, bool with_files);

// Removes one download whatever it does: a running one is stopped and leaves the list once its job
// has ended (take_stopped_removals), so no file is deleted while the job still writes it. Unknown
// ids are left alone.
void remove_even_if_running(App& app, std::uint64_t id, bool with_files);

// Removes the downloads of remove_even_if_running whose job has ended, and those whose move has
// ended; the logic step calls it after polling the jobs.
void take_stopped_removals(App& app);

// Frees a slice of the rows a large removal took out of the list; whether some are left. Logic
// step.
bool free_removed_rows(App& app);

// Goes on until `until` with the rows of a large removal on their way out of the list
// (App::rows_leaving, which its slices gather); true once none are left on their way.
bool take_out_leaving_rows(App& app, std::chrono::steady_clock::time_point until);

// Removes several; when the removal took the whole selection away, the first shown row after the
// removed ones (else the nearest before them) becomes the selection. Nothing selected before stays so.
// Many go a slice per step after the commands on many rows under way (app/actions/sliced_commands.h),
// each row as it stands when its slice reaches it; a few go at once.
void delete_downloads(App& app, const std::vector<std::uint64_t>& ids, bool with_files);

// The parts of a removal of many (SlicedCommand::Kind::remove): one row let go (a torrent's leaves
// the list at once), the rows a slice let go taken out of the list together, and the selection
// picked after the last slice.
void remove_one_of_many(App& app, SlicedCommand& command, std::uint64_t id);
void end_removal_slice(App& app, SlicedCommand& command);
void finish_removal_of_many(App& app, SlicedCommand& command);

// Every complete download goes to remove_downloads, without asking for its files.
void delete_completed(App& app);

}  // namespace app
