#pragma once
// The small operations on the App's download list that commands and windows share: adding a
// download, deleting a stopped one with its files, opening one, the rows the list shows, Find,
// the running-downloads text and the state of a download as the queue tick sees it. UI thread.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "app/list/find_rows.h"
#include "app/list/id_marks.h"
#include "app/list/row_texts.h"
#include "store/queue_logic.h"

namespace app {

struct AddRequest {
  url::Url address{};
  std::filesystem::path target{};
  settings::Category category = settings::BuiltinCategory::general;
  std::string description{};
  std::optional<std::uint64_t> size{};
  std::optional<std::pair<std::string, std::string>> login{};  // user, password
  ipc::LaunchRequest hand_off{};
  std::string_view source = "by hand";  // English phrase: "from the browser", "by batch download"
};

// Appends a new Queued download with its "Added {source}" log line; returns its id.
std::uint64_t add_item(App& app, AddRequest request);

// Deletes a download that is not running, with its file when complete and its part and state
// files, then takes it out of the list. Files that can't be deleted are left.
void remove_with_files(App& app, std::uint64_t id);

// Opens a complete download's file with the system, else shows its progress window.
void open_download(App& app, std::uint64_t id);

// Opens the properties window of the download, or raises the one already open for it.
void open_properties(App& app, std::uint64_t id);

// Stop all: stops every running queue, so none starts its next downloads, and asks every running
// download to stop, marking it stopped by the user. The job slots stay until the poll sees the
// jobs end.
void stop_all(App& app);

// The downloads a command applies to: the clicked row alone when it is not selected, else the
// selection (in id order). Changes nothing.
[[nodiscard]] std::vector<std::uint64_t> action_targets(const App& app, bool on_clicked_row, std::uint64_t clicked);

// The only selected download becomes `id`.
void select_only(App& app, std::uint64_t id);

[[nodiscard]] bool view_matches(const App& app, const settings::View& view, const store::Item& item);
// The ids of the rows the list shows, in the list's sort order.
[[nodiscard]] std::vector<std::uint64_t> shown_row_ids(const App& app);

// The row texts of one download, with what only the App knows (queues, its job).
[[nodiscard]] RowTexts list_row_texts(const App& app, const IdMarks& queued, const ListEntry& entry);
// The ids that are in any queue.
[[nodiscard]] IdMarks queued_ids(const App& app);

// Find and Find next: selects the next match after the cursor (switching the view to All when
// the current view has none) or shows "Cannot find".
void find(App& app, const find::FindRequest& request);

// "{n} downloading, {speed}" while downloads run.
[[nodiscard]] std::optional<std::string> running_status_text(const App& app);

[[nodiscard]] store::QueueItemState queue_item_state(const App& app, const store::Item& item,
                                                     std::chrono::system_clock::time_point now);

}  // namespace app
