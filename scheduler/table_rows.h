#pragma once
// The rows of small tables and lists the windows show: a torrent's files, the parts and lines of
// the torrent tabs, the site logins, the category choices and the settings typed one per line.
// Each row is its cells as texts. UI thread (translation and number formats).

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings/settings.h"

namespace progress {

using Row = std::vector<std::string>;

struct FileEntry {
  std::string name;
  std::uint64_t size = 0;
  std::uint64_t downloaded = 0;
  bool selected = true;
};
struct PartEntry {
  std::string name;
  std::optional<std::string> second;
  std::uint64_t first_bytes = 0;
  std::uint64_t second_bytes = 0;
};

// Name, size and progress with one fraction digit (100% for an empty file), or "Skipped" when the
// file is not selected.
[[nodiscard]] std::vector<Row> file_rows(std::span<const FileEntry> files);
// Name, the second text or "", and the two byte counts as sizes.
[[nodiscard]] std::vector<Row> part_rows(std::span<const PartEntry> parts);
// One cell per line.
[[nodiscard]] std::vector<Row> text_rows(std::span<const std::string> lines);

}  // namespace progress

namespace options {

// What the paired-devices table shows of one device: times in seconds since 1970 (UTC).
struct DeviceTimes {
  std::string_view name;
  std::uint64_t added = 0;
  std::uint64_t seen = 0;
};
// Name, added and seen as local date and time in the regional format; a time that has no local
// date (years outside 1 to 9999) shows as an empty text.
[[nodiscard]] std::vector<progress::Row> paired_device_rows(std::span<const DeviceTimes> devices);

// What the accounts table knows of the desktop's keychain: whether it holds a key, and whether
// its probe found it locked.
struct KeychainView {
  std::function<bool(std::string_view key)> has;
  bool locked = false;
};
// Service, user and state: the account's state text while its sign-in could be read; otherwise
// "in the locked keyring" when the keychain holds "debrid/{id}" but is locked, else
// "signed out: sign in again".
[[nodiscard]] std::vector<progress::Row> account_rows(std::span<const settings::DebridAccount> accounts,
                                                      const KeychainView& keychain);
// Site, user and one "*" per character of the password.
[[nodiscard]] std::vector<progress::Row> site_login_rows(std::span<const settings::SiteLogin> logins);
// Each category's display name.
[[nodiscard]] std::vector<std::string> category_names(std::span<const settings::Category> categories);
// The text cut into lines (a CR before the LF dropped), each trimmed, empty ones dropped.
[[nodiscard]] std::vector<std::string> text_lines(std::string_view text);

}  // namespace options
