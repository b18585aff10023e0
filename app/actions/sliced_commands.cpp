#include "app/actions/sliced_commands.h"

#include <chrono>
#include <optional>
#include <utility>

#include "app/actions/download_actions.h"
#include "app/files/moves.h"
#include "app/files/removal.h"
#include "app/list/held_targets.h"
#include "app/step/logic_step.h"

namespace app {
namespace {

// Rows a slice takes however short its budget, and how often it reads the clock.
constexpr std::size_t kRowsPerSliceAtLeast = 64;
constexpr std::size_t kRowsBetweenClockReads = 16;

void act_on(App& app, SlicedCommand& command, std::uint64_t id) {
  switch (command.kind) {
    case SlicedCommand::Kind::resume: resume_one_of_many(app, id); break;
    case SlicedCommand::Kind::move: move_one_of_many(app, command, id); break;
    case SlicedCommand::Kind::remove: remove_one_of_many(app, command, id); break;
  }
}

// What a slice did that is done for all its rows at once: the rows a removal let go leave the
// list in one pass over it, not a pass each.
void end_slice(App& app, SlicedCommand& command) {
  if (command.kind == SlicedCommand::Kind::remove) end_removal_slice(app, command);
}

void finish(App& app, SlicedCommand& command) {
  if (command.kind == SlicedCommand::Kind::move) finish_moves_of_many(app, command);
  if (command.kind == SlicedCommand::Kind::remove) finish_removal_of_many(app, command);
}

}  // namespace

void start_sliced(App& app, SlicedCommand command, std::chrono::steady_clock::time_point began) {
  command.left.reserve(command.ids.size());
  command.left.insert(command.ids.begin(), command.ids.end());
  app.sliced_commands.push_back(std::move(command));
  if (app.sliced_commands.size() == 1) step_sliced_commands(app, began);
}

void step_sliced_commands(App& app, std::chrono::steady_clock::time_point began) {
  using Clock = std::chrono::steady_clock;
  const auto until = began + app.slice_budget;
  std::size_t rows = 0;
  while (!app.sliced_commands.empty()) {
    // A deque keeps its elements in place as commands join behind this one.
    SlicedCommand& command = app.sliced_commands.front();
    // The rows a removal let go leave the list once it let the last go, before it ends (its
    // selection is picked among the rows left).
    if (command.next >= command.ids.size() && !take_out_leaving_rows(app, until)) {
      request_repaint(app, std::chrono::milliseconds(0));
      return;
    }
    // Each start of a resume asks which targets the other rows hold: through the index, not a
    // walk of the whole list for each (a resume of a long list starts a row a few microseconds
    // apart). The index is kept from one slice to the next, and a long list is walked into it a
    // slice at a time before the first start, the window drawing between.
    std::optional<HeldTargetsIndexed> indexed;
    if (command.kind == SlicedCommand::Kind::resume && !command.left.empty()) {
      if (!index_held_targets(app, until)) {
        request_repaint(app, std::chrono::milliseconds(0));
        return;
      }
      indexed.emplace(app);
    }
    while (command.next < command.ids.size()) {
      if (rows >= kRowsPerSliceAtLeast && rows % kRowsBetweenClockReads == 0 && Clock::now() >= until) {
        end_slice(app, command);
        request_repaint(app, std::chrono::milliseconds(0));
        return;
      }
      ++rows;
      const std::uint64_t id = command.ids[command.next++];
      if (command.left.erase(id) == 0) continue;  // taken back
      act_on(app, command, id);
    }
    indexed.reset();
    end_slice(app, command);
    if (app.rows_leaving) continue;
    SlicedCommand done = std::move(command);
    app.sliced_commands.pop_front();
    finish(app, done);
    if (done.kind == SlicedCommand::Kind::resume) let_go_held_targets(app);
  }
}

void take_back_resumes(App& app, std::span<const std::uint64_t> ids) {
  for (SlicedCommand& command : app.sliced_commands) {
    if (command.kind != SlicedCommand::Kind::resume) continue;
    for (const std::uint64_t id : ids) command.left.erase(id);
  }
}

}  // namespace app
