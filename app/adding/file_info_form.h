#pragma once
// What the download file-information window shows and edits beside the App's FileInfoWindow: the
// address as typed, the Save As text, the folder history, the background probe's slot and outcome,
// the lists that are open and the question about a missing folder. Made by the window's first
// frame (prepare_file_info, app/adding/file_info_ops.h); UI thread, but the probe slot, which the
// probe task fills from the runtime's threads under its lock.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/files/folder_check.h"
#include "store/list_records.h"

namespace download {
struct KeptAnswer;
}

namespace app {

// What the probe learned of the file and its server.
struct ProbeAnswer {
  std::optional<std::uint64_t> size;
  std::string file_name;  // safe as a file name; empty when the server named none
  std::string server_address;  // the address the request ended at
  std::optional<std::chrono::nanoseconds> took;  // from the request to the answer's head
  std::optional<store::ServerInfo> server;       // what was learnt of the server (HTTP only)
  std::shared_ptr<download::KeptAnswer> kept;  // the open answer a start may read on from
  bool stream_playlist = false;  // the playlist of a stream (HLS), for the video road (stream_playlist.h)
};

// The failure is the error's text for the user.
using ProbeOutcome = std::expected<ProbeAnswer, std::string>;

// Filled once by the probe task; the window takes it out in a later frame. A replaced slot is
// never read again.
struct InfoProbeSlot {
  std::mutex lock;
  std::optional<ProbeOutcome> outcome;
};

// Start Download or Download Later, kept while the create-folder question is open.
enum class FileInfoChoice : std::uint8_t { start, later };

// The create folder question: the folder as shown, the folder to make, and why the last attempt
// failed (translated).
struct CreateFolderDialog {
  std::string folder_text;
  std::filesystem::path folder;
  std::optional<std::string> error;
};

struct CreateFolderQuestion {
  CreateFolderDialog dialog{};
  FileInfoChoice choice = FileInfoChoice::start;
};

struct FileInfoForm {
  std::string address_text;
  bool address_invalid = false;
  std::string save_as_text;  // the target, relative to the home folder when inside it
  bool remember_folder = true;
  std::vector<std::string> folder_history;
  std::shared_ptr<InfoProbeSlot> slot;
  std::optional<ProbeOutcome> outcome;  // none while the probe runs
  bool focus_given = false;
  bool raised = false;  // the window was brought in front of the main window once
  bool category_list_open = false;
  bool folder_list_open = false;
  std::optional<CreateFolderQuestion> folder_question;
  // The debrid service (with the account's user) that takes the address, as of the last probe.
  std::optional<std::string> service_label;
  float extra_width = 0;  // points the window grows by for a long "Preview" caption, as last laid out
  // When Save As was last typed in (the App's steady clock): the early start waits for a pause.
  std::optional<std::chrono::steady_clock::time_point> save_as_typed_at;
  // Whether the Save As path is an existing folder, asked on a worker.
  std::shared_ptr<launch::FolderCheck> folder_check = std::make_shared<launch::FolderCheck>();
};

}  // namespace app
