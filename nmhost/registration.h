#pragma once
// Registration with the browsers: the host's manifest written into each browser's folder for
// native-messaging hosts (for this user, or with all_users the system folders), and removed again.
// Unregistering removes only manifests that name this host program, and the folders it leaves
// empty. Blocks on the file system; the result line or a failure text.

#include "ipc/browser_table.h"

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace nmhost {

// The family of a browser by its display name (Chromium's for a name not in the table).
browsers::BrowserFamily family_of(std::string_view browser);
// The host's manifest file in a browser's folder: "<folder>/com.zarodownload.host.json".
std::filesystem::path manifest_in(const std::filesystem::path& folder);
// The manifest text for a browser family: pretty JSON, members sorted, no final line feed.
std::string manifest_text(browsers::BrowserFamily family, const std::filesystem::path& host);

struct RegistrationPlaces {
  std::filesystem::path host;  // the host program, absolute
  std::vector<browsers::ManifestFolder> folders;
};
// This user's folders (under $HOME and $XDG_CONFIG_HOME) or the system's, for this program.
std::expected<RegistrationPlaces, std::string> registration_places(bool all_users);
// The one folder a Chromium browser started with `--user-data-dir=<profile>` reads instead of this
// user's: "<profile>/NativeMessagingHosts" (a relative profile taken from the working folder).
std::expected<RegistrationPlaces, std::string> profile_registration_places(const std::filesystem::path& profile);

// "registered com.zarodownload.host for ..." on success, naming the files by browser family.
std::expected<std::string, std::string> register_host(const RegistrationPlaces& places);
// "unregistered com.zarodownload.host"; files that are missing or name another host are left.
std::expected<std::string, std::string> unregister_host(const RegistrationPlaces& places);

// What the browsers find when they look for the host: a manifest whose host program exists
// (Working); manifests whose programs are all missing (HostMissing, with the program the last of
// them names); or no readable manifest (NotRegistered).
struct HostRegistration {
  enum class State { Working, HostMissing, NotRegistered };
  State state = State::NotRegistered;
  std::filesystem::path missing_host{};  // HostMissing only
  bool operator==(const HostRegistration&) const = default;
};
// Looks in the Chromium browsers' folders for this user, then the system's, then Firefox's for this
// user, then the system's; the first working registration answers at once.
HostRegistration registered_messaging_host(const std::vector<browsers::ManifestFolder>& user_folders,
                                           const std::vector<browsers::ManifestFolder>& system_folders);
// The same in this user's home and the system's folders (NotRegistered without a home).
HostRegistration registered_messaging_host();

}  // namespace nmhost
