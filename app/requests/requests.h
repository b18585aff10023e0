#pragma once
// Requests that reach the running program from outside the window: hand-offs and automation
// requests from the channel. Drained once per logic step.

#include <string>

#include "app/app.h"

namespace app {

// Takes every waiting request and handles it completely, answering automation requests. True
// when at least one was handled.
bool handle_requests(App& app);

// Handles one request; the answer text for automation requests, none for a plain hand-off.
// Requests of paired devices (`from_remote`) are answered whatever the automation switch says.
std::optional<std::string> handle_request(App& app, ipc::LaunchRequest request, bool wants_answer,
                                          bool from_remote = false);

}  // namespace app
