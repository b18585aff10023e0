#pragma once
// The open Scheduler window's working copies: the queues with one editor record each, the download
// limits as typed, what was last applied, and the requests the window hands to the App. The window
// never changes App::queues itself; `carry_out` does, after the window's frame. UI thread.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "scheduler/queue_form.h"
#include "store/list_records.h"

namespace app {

struct App;

struct SchedulerChanges {
  std::vector<store::Queue> queues{};
  std::uint32_t limits_mb = 200, limits_hours = 5;
  bool limits_on = false, limits_warn = true;
  bool operator==(const SchedulerChanges&) const = default;
};

struct ApplyChanges {
  SchedulerChanges changes;
};
struct StartQueueNamed {
  std::string name;
};
struct StopQueueNamed {
  std::string name;
};
using SchedulerAction = std::variant<ApplyChanges, StartQueueNamed, StopQueueNamed>;

struct QueueDeletion {
  std::size_t index = 0;
  std::string message;
};

struct SchedulerState {
  std::vector<store::Queue> queues{};
  std::vector<scheduler::QueueForm> forms{};  // one per queue copy, same order
  std::string limits_mb_text, limits_hours_text;
  bool limits_on = false, limits_warn = true;
  SchedulerChanges saved{};
  std::map<std::string, std::vector<std::uint64_t>> baselines{};
  std::size_t selected_row = 0;  // queues.size() selects the "Download limits" row
  std::size_t tab = 0;           // 0 Schedule, 1 Files in the queue
  std::optional<std::size_t> file_selection{};
  std::optional<std::string> name_prompt{};
  std::vector<std::uint64_t> joining{};  // the downloads the queue the prompt names takes
  std::optional<QueueDeletion> delete_confirm{};
  std::vector<SchedulerAction> requests{};
};

[[nodiscard]] SchedulerState open_state(const App& app, const store::Day& today);
[[nodiscard]] SchedulerChanges collect_changes(const SchedulerState& state);
// Appends an Apply when the changes differ from what was last applied, which they then become.
void apply_changes(SchedulerState& state);

// "Queue # {n}" for the next queue, in the prompt; the queue it makes takes `joining` (the list's
// Add to queue), which leave the queues they were in.
void open_name_prompt(SchedulerState& state, std::vector<std::uint64_t> joining = {});
// A confirmed name: trimmed; an empty one or one a queue has (ignoring case) keeps the prompt
// open with the trimmed text; any other makes a new queue, selected on its Schedule tab.
void confirm_queue_name(SchedulerState& state, const std::string& typed, const store::Day& today);
// A confirmed deletion: the queue and its form go (when the index still holds a queue).
void confirm_delete(SchedulerState& state);

// Downloads put into or taken out of the App's queues while the window is open reach the copies:
// the ids of `window` that `now` still has or that `before` did not have, then those `now` gained.
[[nodiscard]] std::vector<std::uint64_t> merge_ids(const std::vector<std::uint64_t>& before,
                                                   const std::vector<std::uint64_t>& window,
                                                   const std::vector<std::uint64_t>& now);
// The ids merged into every copy; a queue deleted in the main window leaves the window too.
void merge_outside_changes(SchedulerState& state, const App& app);

// The files table's buttons on the queue copy; `row` counts only downloads the list still has.
void move_queue_file(SchedulerState& state, const App& app, std::size_t row, int step);
void remove_queue_file(SchedulerState& state, const App& app, std::size_t row);
// The ids of the selected queue that the list still has, in queue order.
[[nodiscard]] std::vector<std::uint64_t> shown_queue_files(const SchedulerState& state, const App& app);

// The window's requests in order: the queue list replaced (queues gone are stopped first, running
// marks follow the names), the limits settings, starts and stops by name. The list is saved.
void carry_out(App& app, std::vector<SchedulerAction> requests);

}  // namespace app
