#pragma once
// The road of one address typed into the add-address window: the window's opening state (the
// clipboard's address when it is one), what an accepted address does (recorded in the history,
// then a torrent, a video page or a plain download, which is first checked against the list), the
// answer to the duplicate question, and the file-information window's outcome turned into a new
// download, started or waiting in its queue. UI thread.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/adding/file_info_form.h"
#include "app/app.h"
#include "app/slots/window_slots.h"

namespace app {

// The window's state as it opens: the clipboard's text, trimmed, when it is one word that is an
// absolute address the engine downloads or a magnet link (taken as it stands); otherwise (a copied
// list of links among it) an empty address.
[[nodiscard]] AddUrlWindow new_add_url_dialog(const std::optional<std::string>& clipboard,
                                              std::vector<std::string> history);
// Opens the window unless it is open; the clipboard is not read in the off-screen test mode.
void open_add_url(App& app, const std::optional<std::string>& clipboard);

struct AddedAddress {
  url::Url address{};
  std::optional<std::pair<std::string, std::string>> login{};  // user, password, as typed
};
// The accepted address: the history, then its road.
void take_added_address(App& app, AddedAddress added);

// The duplicate question answered with 1 (add under a numbered name), 2 (replace the existing
// download and its file) or 3 (show the existing download).
void answer_duplicate(App& app, const DuplicatePrompt& prompt, std::uint8_t choice);

// The file-information window's end: Start or Later add the download (started, or left to the
// main queue) with the window's target, category and description; none (Cancel) adds nothing.
void finish_file_info(App& app, FileInfoWindow window, std::optional<FileInfoChoice> accepted);
// The file-information window's probe found the playlist of a stream sent in pieces (HLS,
// stream_playlist.h), which downloaded as a file would give a few lines of text: the window
// closes and the video window opens on the address, as for a video page. Whether it did.
bool playlist_to_video_window(App& app);
// The next address waiting for the file-information window, once it is closed.
void open_next_pending_add(App& app);

// "Add the text first, drop its equal entries, keep 20": the address and folder histories.
void push_recent_text(std::vector<std::string>& list, std::string_view text);

}  // namespace app
