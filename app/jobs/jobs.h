#pragma once
// Starting, polling and stopping the downloads of the App, and starting and stopping queues.
// UI thread only.

#include <cstdint>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "app/app.h"

namespace app {

// Starts or resumes the download with `id`; every outcome (job slot, status, error, log line,
// last try) is written into its entry and `dirty` is set. Unknown ids, running and complete
// downloads are left alone. `open_window` asks for a progress window entry.
void start_download(App& app, std::uint64_t id, bool open_window);

// A finished download that replaces another file (a redownload, a duplicate that overwrites a
// listed download) takes its place: its new file, written beside the old one under a free name as
// the engine never writes over a file, is renamed over it. Nothing to replace: nothing happens.
void take_replaced_place(App& app, store::Item& item);

class RunningJob;
// The common end of a start: the job slot, Downloading, the last try and the progress window; or
// Error with the text and no slot.
void finish_job_start(App& app, ListEntry& entry, std::shared_ptr<RunningJob> job, std::uint64_t sampled_bytes,
                      bool open_window);
void fail_job_start(App& app, store::Item& item, std::string text);

// Copies the job's progress into the entry; when the job ended, sets the final status, drops the
// slot and returns true.
bool poll_job(App& app, ListEntry& entry);

// Gives the downloads waiting in the turn line (app/limits/turn_line.h) their engine downloads, in
// their order, while few enough of the engine downloads started before them are live. Logic step,
// after the jobs were polled.
void start_waiting_turns(App& app);

// Whether the entry's job waits in the turn line: nothing writes its files yet, so it may be
// removed at once.
[[nodiscard]] bool waits_turn(const ListEntry& entry);

// Asks the entry's job to stop (no change to the entry; the poll sees the end).
void stop_job(ListEntry& entry);

// The global limiter value: max(speed_limit_kb, 1) × 1024 while the limiter is on.
[[nodiscard]] std::optional<std::uint64_t> global_limit_value(const settings::Settings& settings);

// Appends a translated line with the current time to the download's log (at most 50 lines).
void push_message(App& app, store::Item& item, std::string_view text);
// The same for a line already in the UI language (a translated template, filled in).
void push_shown_message(App& app, store::Item& item, std::string text);

void start_queue(App& app, std::size_t queue_index);
// Start Queue asked for by the user (the menus, the toolbar, the Scheduler, the automation's
// start_queue): the queue's failed downloads start now rather than when the pause after their last
// failure has run out, each with its retries counted afresh. The queue's own retries after a new
// failure wait as before.
void start_queue_by_user(App& app, std::size_t queue_index);
void stop_queue(App& app, std::size_t queue_index);

}  // namespace app
