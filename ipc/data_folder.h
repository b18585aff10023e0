#pragma once
// The per-user data folder every program of the system meets in, and the user's known folders.
// Nothing here creates the data folder; whoever writes into it does (create_private_folder).
// Every answer is worked out afresh at each call, except the folder fixed with set_data_dir.
// All functions may be called from any thread.

#include "core/io_error.h"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ipc {

// First match: the fixed folder; VORQ_DATA_DIR as it stands; the portable `data` folder beside the
// program; $XDG_DATA_HOME/zarodownload (default ~/.local/share/zarodownload), after a lone legacy
// `velunt` folder there was renamed to it. None when no home can be determined.
std::optional<std::filesystem::path> data_dir();
// Fixes the data folder for the life of the process (the windowless mode's --data). Only the first
// call counts; later ones are ignored.
void set_data_dir(std::filesystem::path folder);

// The writable `data` folder beside the running program, or none: a copy with such a folder is
// portable. Checks writability by creating and deleting `.write-test` in it.
std::optional<std::filesystem::path> portable_data_dir();
// The same rule for a given program file (for tests and for callers that know the path).
std::optional<std::filesystem::path> portable_data_dir_beside(const std::filesystem::path& program);

// $HOME; none when it is unset or not absolute.
std::optional<std::filesystem::path> profile_dir();
// $XDG_DATA_HOME when absolute, else ~/.local/share.
std::optional<std::filesystem::path> user_data_home();
// $XDG_CONFIG_HOME when absolute, else ~/.config.
std::optional<std::filesystem::path> user_config_home();
// $XDG_CACHE_HOME when absolute, else ~/.cache.
std::optional<std::filesystem::path> user_cache_home();
// XDG_DOWNLOAD_DIR of $XDG_CONFIG_HOME/user-dirs.dirs, else ~/Downloads.
std::optional<std::filesystem::path> downloads_dir();
// The XDG_DOWNLOAD_DIR line of a user-dirs.dirs text ("$HOME/..." or an absolute path); none when
// it is missing, malformed or names the home folder itself (the folder is switched off).
std::optional<std::filesystem::path> parse_user_dirs_download(std::string_view text,
                                                              const std::filesystem::path& home);

// Creates `folder` and its missing parents with mode 0700; an existing folder is left as it is.
std::expected<void, IoError> create_private_folder(const std::filesystem::path& folder);

// Makes an existing folder private to this user: others who can write into the data folder could
// replace the channel file or the download list. A folder of this user that group or others may
// write is set to 0700, and its mode before is returned; none when it was private already. One of
// another user that group or others may write is refused, as its mode can't be changed. Blocking;
// any thread.
std::expected<std::optional<unsigned>, IoError> keep_folder_private(const std::filesystem::path& folder);

// The `extension-seen` marker written by the native-messaging host: (browser, value) pairs.
using ExtensionSeen = std::vector<std::pair<std::string, std::string>>;
ExtensionSeen parse_extension_seen(std::string_view text);
// Empty when there is no data folder, the file is missing or it is not valid UTF-8.
ExtensionSeen read_extension_seen();
bool extension_seen_exists();

// "browser-help.md#" + anchor: the help page section the Options dialog links to.
std::string browser_help_page(std::string_view anchor);

}  // namespace ipc
