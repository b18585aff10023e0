#pragma once
// The operations of the download file-information window over the App's FileInfoWindow and its
// form: making the form, the background probe and taking its outcome, an edited address, a chosen
// category or folder, what keeps Start and Later disabled, and the paths as the window shows
// them. UI thread; the probe runs as a task on the App's runtime.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/adding/file_info_form.h"
#include "app/app.h"
#include "app/slots/window_slots.h"

namespace app {

// The path a typed text stands for: trimmed, a relative one (or one after "~/") inside the home
// folder.
[[nodiscard]] std::filesystem::path absolute_folder_path(std::string_view typed);
// The path as shown: "~/" and the rest when inside the home folder (whole components; the home
// folder itself is "~"), else whole.
[[nodiscard]] std::string profile_relative_text(const std::filesystem::path& path);
// The size text with its first space doubled ("1.50  MB").
[[nodiscard]] std::string grouped_size_text(std::uint64_t bytes);

// Makes the window's form once: the address and Save As texts, the folder history, the remember
// choice, and the probe started unless the hand-off named the file (then its name and size stand
// as the outcome).
void prepare_file_info(App& app, FileInfoWindow& window);
// A new probe of the window's address, through the debrid account that takes it unless the window
// goes direct; an older probe's outcome is never read.
void start_info_probe(App& app, FileInfoWindow& window);
// The debrid service (and account) that would fetch the window's address; none when no account
// takes it or debrid is off.
[[nodiscard]] std::optional<std::string> file_info_service(const App& app, const FileInfoWindow& window);
// "Download through {service}" toggled: the window goes direct or through the service again, and
// probes anew.
void toggle_file_info_service(App& app, FileInfoWindow& window);
// Asked every frame: an account signed in or out (or its host list changed) since the last probe
// makes the window probe again through the service or directly; going direct, the new label is
// only kept.
void follow_file_info_service(App& app, FileInfoWindow& window);
// Takes a finished probe's outcome: a server's file name moves the target (unless the user chose
// it) and picks its category.
void take_probe_outcome(App& app, FileInfoWindow& window);
// The URL text changed: a new downloadable address renames the target (unless chosen by the
// user), forgets what the hand-off said of the old one and probes again.
void file_info_address_edited(App& app, FileInfoWindow& window);
// The category's folder with the file name kept.
void set_file_info_category(App& app, FileInfoWindow& window, const settings::Category& category);
// A folder chosen from the history or the picker: the file name kept (numbered when taken, though
// not by the window's own early download), the target the user's.
void set_file_info_folder(const App& app, FileInfoWindow& window, const std::filesystem::path& folder);
// The Save As text made absolute.
[[nodiscard]] std::filesystem::path file_info_target(const FileInfoWindow& window);
// Why Start and Later are disabled ("Invalid address", "Type the file's name in Save As",
// English), or none. Asks whether the path is a folder waiting at most 50 ms.
[[nodiscard]] std::optional<std::string_view> file_info_block_reason(App& app, const FileInfoWindow& window);
// (category, folder) to remember when the box is checked, the folder being Save As's parent.
[[nodiscard]] std::optional<std::pair<settings::Category, std::filesystem::path>> remembered_folder(
    const FileInfoWindow& window);
// Makes `folder` the category's own folder (a built-in one's in category_dirs, a custom one's in
// its record).
void set_category_folder(App& app, const settings::Category& category, const std::filesystem::path& folder);

}  // namespace app
