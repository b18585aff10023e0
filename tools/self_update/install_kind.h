#pragma once
// How this copy of the program was installed (detected once per process), the release files that
// replace it, and the file steps of replacing it: unpacking a release, finding its content folder,
// moving the new files over the old ones (a move that fails half-way puts the old files back) and
// removing the replaced files afterwards.

#include "core/io_error.h"
#include "tools/update/update_error.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

enum class InstallKind : std::uint8_t {
  Installer, PortableZip, PlainZip, Dmg, AppImage, Deb, Rpm, TarGz, OtherPackageManager, BuiltFromSource,
};

// "The installer (setup.exe)", "The portable zip", ... "Built from source".
[[nodiscard]] std::string_view install_kind_text(InstallKind kind);

// Where the detector looks; the defaults are this process's.
struct InstallFacts {
  std::optional<std::filesystem::path> portable_data;  // the writable `data` folder beside the program
  std::optional<std::filesystem::path> program;        // the running program's file
  bool app_image = false;                                // started from an AppImage ($APPIMAGE)
  std::filesystem::path dpkg_info = "/var/lib/dpkg/info";
};
[[nodiscard]] InstallFacts this_process_facts();
// Portable beside a `data` folder; built from source without a program path or when the program
// lies in its build folder (a CMake cache in its folder or the two above); the AppImage; a Debian
// package whose file list names the program; else the plain archive (.tar.gz on Linux).
[[nodiscard]] InstallKind detect_install_kind(const InstallFacts& facts);
// Detected once, on the first call; callers that arrive meanwhile wait for it.
[[nodiscard]] InstallKind ensure_install_kind();

[[nodiscard]] std::vector<std::string> release_asset_names(InstallKind kind, std::string_view version);

// Unpacks a zip release into `target` (entries that would leave it are skipped; files replaced).
std::expected<void, tools_update::ToolUpdateError> unpack_zip(const std::filesystem::path& zip,
                                                              const std::filesystem::path& target);
// The folder's only entry when that is a folder, else the folder itself.
[[nodiscard]] std::filesystem::path content_root(const std::filesystem::path& folder);
// Moves every entry of `source` into `target` (top-level names in `skip` left); an existing file
// goes aside as "<name>.old" first. On a failure every step already made is undone: the new files
// go back to `source` and the old ones return to their names.
std::expected<void, IoError> move_tree(const std::filesystem::path& source, const std::filesystem::path& target,
                                       const std::vector<std::string>& skip);
// Deletes files and folders whose extension is "old", anywhere below `folder` but inside `data`.
void remove_old_files(const std::filesystem::path& folder);
// "X.app" three levels above ".../X.app/Contents/MacOS/program"; nothing otherwise.
[[nodiscard]] std::optional<std::filesystem::path> app_bundle_of(const std::filesystem::path& program);

}  // namespace tools
