#pragma once
// Requests that reach the running program from outside the window: hand-offs and automation
// requests from the channel. Drained once per logic step.

#include <functional>
#include <optional>
#include <string>

#include "app/app.h"

namespace app {

// Takes every waiting request and handles it completely, answering automation requests. True
// when at least one was handled.
bool handle_requests(App& app);

// An answer that is sent once the change it reports is on disk, and what it becomes when the list
// cannot be written.
struct AnswerOnceSaved {
  std::string text;
  std::function<std::string(const std::string& error)> on_failure;
};

// Handles one request; the answer text for automation requests, none for a plain hand-off.
// Requests of paired devices (`from_remote`) are answered whatever the automation switch says.
// With `once_saved`, a request whose answer waits for the list's save leaves that answer there
// (and gives none) instead of writing the list before it returns. `working` is called now and
// then while a long answer is made (the caller's sign that the work goes on).
std::optional<std::string> handle_request(App& app, ipc::LaunchRequest request, bool wants_answer,
                                          bool from_remote = false, std::optional<AnswerOnceSaved>* once_saved = nullptr,
                                          const std::function<void()>& working = {});

}  // namespace app
