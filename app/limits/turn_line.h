#pragma once
// The downloads started while the connection budget is taken: each has a job that waits its turn
// (app::RunningJob::waits_turn: no engine download yet), and the line gives it its engine download
// once few enough of the downloads started before it are still live. A hundred thousand resumed at
// once are then a hundred thousand marks, not as many engine downloads polled each step while they
// wait. UI thread (the App's line; app/jobs/jobs.h feeds it).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace app {

class RunningJob;

struct TurnLine {
  struct Place {
    std::uint64_t id = 0;
    // The row's waiting job: a row stopped, removed, or resumed again since has another or none,
    // and its place is passed over without a look for the row.
    std::weak_ptr<const RunningJob> job;
    // The target intake found free on disk as the row was started (empty: none): its turn starts
    // it there without asking the disk again while the row still aims there (its name stays
    // reserved meanwhile, and the engine creates the part file only where none is).
    std::filesystem::path found_free{};
  };
  // In the order they were started.
  std::deque<Place> waiting;
  // The engine downloads started while a budget was there that may still be live (dropped once
  // their row has no engine job any more).
  std::vector<std::uint64_t> live;
  // Set while rows wait in the line: an engine download that ends then wakes the logic step
  // (`end_wake`, given to each engine download), which hands its turn on at once rather than at
  // its next tick, a tenth of a second later in the service.
  std::shared_ptr<std::atomic<bool>> rows_wait = std::make_shared<std::atomic<bool>>(false);
  // Set while a queue runs: an engine download that ends then wakes the logic step too, which
  // starts the queue's next file at once rather than at its next tick (a queue of small files ran
  // no more files a second than it runs at once).
  std::shared_ptr<std::atomic<bool>> queue_runs = std::make_shared<std::atomic<bool>>(false);
  // Set when a row waiting in the line is asked to stop: the logic step polls the waiting rows
  // then (a wait has nothing to copy, so they are left out of the polled running work otherwise).
  std::shared_ptr<std::atomic<bool>> stops_asked = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::function<void()>> end_wake;
};

// Engine downloads live at once beside the line: those holding the budget's connections and as
// many again waiting in the engine's own line, so a turn given back finds the next one ready.
[[nodiscard]] constexpr std::size_t live_beside_line(std::size_t connections) { return 2 * connections; }

}  // namespace app
