#pragma once
// The web browsers the program knows by name, with their Linux program and desktop-file names and
// the folders where they look for native-messaging manifests. Only manifest_host_path reads a file;
// every failure yields nothing.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace browsers {

enum class BrowserFamily { Chromium, Firefox };

struct BrowserInfo {
  std::string_view name;  // display name, also the key of by_name
  BrowserFamily family;
};

// Fixed order: the sort order of browser lists shown to the user.
extern const std::array<BrowserInfo, 14> BROWSERS;

struct ProgramRow {
  std::string_view program;   // file name, lower case
  std::string_view fragment;  // a piece of the installation path, lower case; empty: none
  std::string_view name;
};
// Tried in order; a program shared by several browsers is told apart by its folder.
extern const std::array<ProgramRow, 34> PROGRAMS;

struct DesktopRow {
  std::string_view desktop_id;  // "google-chrome.desktop"
  std::string_view name;
};
extern const std::array<DesktopRow, 24> DESKTOP_FILES;

// The row with exactly this display name.
std::optional<BrowserInfo> by_name(std::string_view name);
// The display name of the browser whose program this path names.
std::optional<std::string_view> name_for_program(std::string_view program_path);
// The display name of a browser's desktop file id (any folder part is ignored).
std::optional<std::string_view> name_for_desktop_file(std::string_view desktop_id);
// The program at the start of a command line (a desktop file's Exec value): a quoted path, else
// the first word after any `env NAME=value` prefix.
std::optional<std::string> program_from_command(std::string_view command);
// False for Internet Explorer's program.
bool not_internet_explorer(std::string_view program_path);
// The host program a native-messaging manifest names (`path`, relative to the manifest's folder).
std::optional<std::filesystem::path> manifest_host_path(const std::filesystem::path& manifest);

struct ManifestFolder {
  std::string_view name;  // display name
  std::filesystem::path folder;
};
// Where each browser reads native-messaging manifests: for this user (under `home` and
// `config_home`, normally ~/.config), or for all users of the computer.
std::vector<ManifestFolder> manifest_folders(const std::filesystem::path& home,
                                             const std::filesystem::path& config_home);
std::vector<ManifestFolder> system_manifest_folders();

}  // namespace browsers
