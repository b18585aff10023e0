#pragma once
// Whether a command-line download may go through a debrid account, told from the download list's
// saved settings without opening the keychain: the front program runs `get` and `resume` itself
// only when no account can take the address.

#include <chrono>
#include <filesystem>
#include <optional>

namespace cli {

// True when the settings in the data folder's list file (`downloads.json`) have debrid on and at
// least one enabled account, and whenever that cannot be read plainly (an unreadable or damaged
// list, or only backups of it), so the full program, which reads the list as the App does, decides.
// False without a data folder or any list file.
// The answer for a list file is kept in `answer_file` (by default in the user's cache folder,
// `zarodownload/front-debrid-accounts`) with the file's identity (device, inode, size, change and
// modification times), which every save of the list changes: a long list is read whole only once
// after each save. None is kept for a list changed less than two seconds before `now` (file times
// are coarse: a change right after the look at the file could leave them as they were), nor where
// none can be written.
[[nodiscard]] bool debrid_accounts_saved(const std::optional<std::filesystem::path>& data_folder);
[[nodiscard]] bool debrid_accounts_saved(const std::optional<std::filesystem::path>& data_folder,
                                         const std::optional<std::filesystem::path>& answer_file,
                                         std::chrono::system_clock::time_point now);

}  // namespace cli
