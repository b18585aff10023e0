#pragma once
// The rows of the Options dialog's tables and lists: the paired devices, the debrid accounts, the
// site logins, the category choices and the settings typed one per line. Each row is its cells as
// texts. UI thread (translation and regional formats).

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.h"

namespace options {

using Row = std::vector<std::string>;

// What the paired-devices table shows of one device: times in seconds since 1970 (UTC).
struct DeviceTimes {
  std::string_view name;
  std::uint64_t added = 0;
  std::uint64_t seen = 0;
};
// Name, added and seen as local date and time in the regional format; a time that has no local
// date (years outside 1 to 9999) shows as an empty text.
[[nodiscard]] std::vector<Row> paired_device_rows(std::span<const DeviceTimes> devices);

// What the accounts table knows of the desktop's keychain: whether it holds a key, and whether
// its probe found it locked.
struct KeychainView {
  std::function<bool(std::string_view key)> has;
  bool locked = false;
};
// Service, user and state: the account's state text while its sign-in could be read; otherwise
// "in the locked keyring" when the keychain holds "debrid/{id}" but is locked, else
// "signed out: sign in again".
[[nodiscard]] std::vector<Row> account_rows(std::span<const settings::DebridAccount> accounts,
                                            const KeychainView& keychain);
// Site, user and one "*" per character of the password.
[[nodiscard]] std::vector<Row> site_login_rows(std::span<const settings::SiteLogin> logins);
// Each category's display name.
[[nodiscard]] std::vector<std::string> category_names(std::span<const settings::Category> categories);
// The text cut into lines (a CR before the LF dropped), each trimmed, empty ones dropped.
[[nodiscard]] std::vector<std::string> text_lines(std::string_view text);

}  // namespace options
