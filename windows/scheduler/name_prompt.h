#pragma once
// The "Enter queue name" window ("queue-name") the Scheduler's New queue opens: the name's box,
// which takes the focus once, the note when a queue already has the name, OK (disabled while the
// name is empty or taken) and Cancel. UI thread, inside a frame of the main window.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/scheduler/scheduler_state.h"

namespace scheduler {

// Whether the name is refused, and why (English): empty after trimming, or a queue's name in
// other letter case.
[[nodiscard]] std::optional<std::string_view> queue_name_refusal(const std::string& name,
                                                                 const std::vector<std::string>& existing);

// None while open; true for OK, false for Cancel, Escape and the window's close. The box edits
// the state's name_prompt (the window draws in its own frame, so it holds the state); `focused`
// (lives as long as the program): the box had its focus once already.
[[nodiscard]] std::optional<bool> name_prompt_window(std::shared_ptr<app::SchedulerState> state,
                                                     std::vector<std::string> existing, bool* focused);

}  // namespace scheduler
