#pragma once
// The add-torrent window's working state and what it does to the App: its opening (the address,
// else a magnet link on the clipboard, and the General folder), the lookup it starts in the
// background and stops, the answer taken each frame (the tree rebuilt, the folder turned into the
// Torrents folder unless the user chose one, a torrent already in the list refused), the files
// already in the chosen folder, and the accepted torrent added to the list. UI thread.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/adding/file_info_form.h"
#include "app/app.h"
#include "app/slots/window_slots.h"
#include "app/torrent/torrent_file_tree.h"
#include "app/torrent/torrent_read.h"
#include "core/join_handle.h"
#include "torrent/listing_progress.h"

namespace torrents {

struct AddTorrentForm {
  std::string address{};
  std::string folder{};
  TorrentFileTree tree{};
  std::optional<torrent::ListedTorrent> listing{};
  std::optional<std::string> error{};
  std::optional<app::CreateFolderDialog> folder_prompt{};    // the open "Create folder" question
  std::optional<app::ExistingFilesNotice> existing_files{};  // the open "Files already there" question
  std::optional<std::chrono::steady_clock::time_point> lookup_started{};
  std::set<std::string> keep_set{};  // the list's torrents as the window opened
  std::shared_ptr<ReadSlot> read_slot{};
  std::optional<rt::JoinHandle<void>> read_task{};
  std::shared_ptr<torrent::ListingRecord> progress{};
  std::shared_ptr<const app::RequestSetup> fetch{};  // the request settings of `fetch_address`
  std::string fetch_address{};
  bool folder_chosen = false;
  bool is_magnet = false;
  bool focus_given = false;
  bool focus_files = false;  // the listing just came: the file tree takes the keyboard focus
  bool in_order = false;
  bool raised = false;  // the window was brought in front of the main window
  std::optional<bool> start_now{};  // accepted with "Download Now" (true) or "Later", waiting for the questions
  bool confirmed = false;           // accepted, the folder not asked about yet
  std::size_t tree_row = 0;     // the selected row of the tree
  float tree_first = 0;         // the tree's first row in view
  [[nodiscard]] bool busy() const { return read_slot != nullptr; }
};

// The form for the App's add-torrent slot; a lookup starts when an address is there.
[[nodiscard]] AddTorrentForm open_add_torrent(app::App& app, std::optional<std::string> address,
                                              std::shared_ptr<const app::RequestSetup> fetch, std::string clipboard);

void start_lookup(app::App& app, AddTorrentForm& form);
void stop_lookup(AddTorrentForm& form);
// Takes the lookup's answer when it has come; true then.
bool take_answer(const app::App& app, AddTorrentForm& form);

// The folder text made absolute, and where the torrent's files go in it.
[[nodiscard]] std::filesystem::path chosen_folder(const AddTorrentForm& form);

// On accepting: the files of the torrent already where they would be written (none: go on).
[[nodiscard]] std::optional<app::ExistingFilesNotice> files_already_there(const AddTorrentForm& form);

// Adds the listed torrent with the chosen files and folder; false (and a notice) when it could not.
bool accept_torrent(app::App& app, AddTorrentForm& form, bool start_now);

}  // namespace torrents
