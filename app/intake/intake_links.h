#pragma once
// Link intake: the one door through which a hand-off (a browser's captured download, a second
// start with an address, a local client, a dropped link) becomes work. The hand-off's fields are
// looked at in a fixed order and the first that applies decides: exit, autostart, screen request,
// video page, site lists, link lists, then a download request: a torrent goes to torrent intake,
// anything else is added directly (started or queued) or shown in the file-information window.
// Without a window (headless) the same order holds with each window's windowless form. UI thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "app/app.h"

namespace app {

// Where a hand-off came from. Only the program's own command line may name a target folder
// freely; anything else may only name an existing folder inside the user's download folders.
enum class HandOffOrigin : std::uint8_t { own_command_line, outside };

// None when the hand-off was taken; else why it was refused. Refusals happen only in headless
// mode, where what needs a window (a screen, a video page, a link list, a folder outside the
// download folders that the file-information window would ask about) can't be done; everything
// else is added with the settings' defaults, torrents through a background reading. A silent
// sender's folder outside the download folders is refused with a window too, before any duplicate
// question.
// `source`: where the hand-off came from, as the new download's log says "Added {source}" (a
// browser's hand-off, known by its cookies or referrer, says "from the browser" instead).
std::optional<std::string> intake_links(App& app, ipc::LaunchRequest hand_off,
                                        HandOffOrigin origin = HandOffOrigin::outside,
                                        std::string_view source = "from the command line");

// What the duplicate check lets through: the add, with the listed download it is to overwrite once
// accepted (0: none; app/adding/overwrite_duplicate.h).
struct DuplicatePass {
  std::uint64_t overwrites = 0;
};

// Whether intake goes on adding the address (a duplicate may be asked about or shown; one to be
// overwritten stays until the new download is accepted).
// `add`: the add-address window's request, which the question then holds instead of the hand-off.
// `source`: the hand-off's, kept for its intake once the question is answered.
std::optional<DuplicatePass> check_duplicate(App& app, const url::Url& address, const ipc::LaunchRequest& hand_off,
                                             std::optional<PendingAdd> add = std::nullopt,
                                             std::string_view source = "from the command line");

// Duplicate action 3: the existing download is selected and shown (complete), started
// (unfinished) or given its progress window (running).
void show_existing_download(App& app, std::uint64_t id);

// Opens the file-information window for the address, or queues it while the window is open.
// `overwrites`: the listed download the new one replaces if the window accepts it (0: none).
void open_file_info(App& app, const url::Url& address, ipc::LaunchRequest hand_off,
                    std::string_view source = "with Add URL", std::uint64_t overwrites = 0);

// A magnet link ("magnet:?", any case) or an existing ".torrent" file (surrounding double quotes
// removed): the text to hand to torrent intake.
[[nodiscard]] std::optional<std::string> torrent_source_of(std::string_view text);

// A built-in category's key or a custom category's name, exactly.
[[nodiscard]] std::optional<settings::Category> category_by_name(std::string_view name);
// The position of the queue named exactly so.
[[nodiscard]] std::optional<std::size_t> queue_index_by_name(const App& app, std::string_view name);

// The hand-off's folder when it may be used: anything from the program's own command line, else
// only an existing absolute folder inside the download folder or a category's folder.
[[nodiscard]] std::optional<std::filesystem::path> allowed_folder(const App& app, std::string_view dir,
                                                                  HandOffOrigin origin);

}  // namespace app
