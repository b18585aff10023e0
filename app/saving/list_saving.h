#pragma once
// Saving the list while the program runs: at most one hand-over to the list saver per second,
// and the saver's write errors shown in the notice.

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>

#include "app/app.h"

namespace app {

// The logic step's saving stage: when `dirty` and more than 1 s since the last hand-over, the
// list is encoded and handed to the saver (written at once when there is no saver thread); then
// any write error the saver left is shown.
void save_if_due(App& app);

// Encodes and writes the list on the calling thread (shutdown). The error text on failure.
std::expected<void, std::string> save_list_now(const App& app);

// Lets the saver finish, then writes the list on the calling thread, for a change whose answer
// waits until it is on disk; a failure is shown like the saver's. The error text on failure.
std::expected<void, std::string> save_list_at_once(App& app);

// Sends `text` once a save begun after this call is on disk (or what `on_failure` makes of the
// error when it could not be written), without holding the caller: the list's next save starts in
// the next step, beside the requests that follow. Written at once when there is no saver thread.
void answer_after_save(App& app, ipc::AnswerSender answer, std::string text,
                       std::function<std::string(const std::string& error)> on_failure);

// Writes the rows of the downloads `ids` (just added) and the queues they joined beside the list
// (store/added_journal.h), so that their senders may hear "ok" before the next save. True once
// they are on disk; false without a data folder or when the write failed (logged).
bool record_added(App& app, std::span<const std::uint64_t> ids);

// Writes the rows added since the last such write (App::unrecorded_adds: the file-information
// window's confirm, a batch, the grabber, the clipboard, the remote, the assistant) beside the list
// as record_added does, so that a download the user confirmed outlives a kill before the next save.
// When that write fails the list is saved at once instead. Run by the saving stage and after each
// frame's windows.
void record_new_rows(App& app);

}  // namespace app
