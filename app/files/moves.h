#pragma once
// Move/Rename of downloads. A finished file moves on a worker thread of its own (never over an
// existing file; the logic step applies the outcome from `App::moves`); a download that has not
// downloaded anything just takes its new target. UI thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "app/app.h"

namespace app {

// Nothing for the path it already has, or for a download that is partly downloaded or running.
void start_move(App& app, std::uint64_t id, const std::filesystem::path& new_path);

// Move/Rename of several: keeps the ids in `move_many` and gives the folder the folder picker
// starts in (the first movable download's folder, "." when its target has none). With no movable
// download it shows the notice and gives nothing.
[[nodiscard]] std::optional<std::filesystem::path> start_move_many(App& app, const std::vector<std::uint64_t>& ids);

// The picker's answer: every kept id that can still be moved goes into `folder` under its name,
// a slice per step (app/actions/sliced_commands.h), the finished files on one worker at the end.
void move_many_to(App& app, const std::filesystem::path& folder);
// One row of such a move, as it stands when reached; and the end of the move.
void move_one_of_many(App& app, SlicedCommand& command, std::uint64_t id);
void finish_moves_of_many(App& app, SlicedCommand& command);

}  // namespace app
