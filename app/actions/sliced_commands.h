#pragma once
// Commands on many rows carried out a slice per step, so that the window draws between slices: a
// Resume of several (and the downloads the download limit lets go), a move of several into a
// folder and a removal of many from the list. Commands under way are carried out in the order they were given, each row as it stands
// when its slice reaches it, so what they leave is what giving them one after the other would
// leave; a Stop takes its rows back from the Resumes under way. The list is saved once their
// work is done (save_if_due waits for them). UI thread.

#include <chrono>
#include <cstdint>
#include <span>

#include "app/app.h"

namespace app {

// Takes the command in after those under way and, when it is the only one, carries out its
// first slice now (a command on a few rows is done at once); the slice's budget counts from
// `began`, when the caller began the command (the work it did for it before).
void start_sliced(App& app, SlicedCommand command,
                  std::chrono::steady_clock::time_point began = std::chrono::steady_clock::now());

// Carries out the commands under way for about the App's slice budget from `began`, and asks for
// the next step while work is left. Logic step.
void step_sliced_commands(App& app, std::chrono::steady_clock::time_point began = std::chrono::steady_clock::now());

// The rows of `ids` that Resumes under way have not reached are theirs no more.
void take_back_resumes(App& app, std::span<const std::uint64_t> ids);

[[nodiscard]] inline bool sliced_work_left(const App& app) { return !app.sliced_commands.empty(); }

}  // namespace app
