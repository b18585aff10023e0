#pragma once
// Whether a command-line download may go through a debrid account, told from the download list's
// saved settings without opening the keychain: the front program runs `get` and `resume` itself
// only when no account can take the address.

#include <filesystem>
#include <optional>

namespace cli {

// True when the settings in the data folder's list file (`downloads.json`) have debrid on and at
// least one enabled account, and whenever that cannot be read plainly (an unreadable or damaged
// list, or only backups of it), so the full program, which reads the list as the App does, decides.
// False without a data folder or any list file.
[[nodiscard]] bool debrid_accounts_saved(const std::optional<std::filesystem::path>& data_folder);

}  // namespace cli
