#pragma once
// The program's desktop entries (freedesktop Desktop Entry files): the launcher entry that names
// the link and file types it opens, and the autostart entry. The texts only; writing them is for
// the registration (torrent_handler.h, autostart.h) and the install step.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The file name of both entries, and the id the MIME defaults name.
inline constexpr std::string_view kDesktopId = "zarodownload.desktop";
// The types the launcher entry opens: magnet links and .torrent files.
inline constexpr std::array<std::string_view, 2> kHandledTypes = {"x-scheme-handler/magnet", "application/x-bittorrent"};

// One argument of an Exec value, % doubled. One with a reserved character (blank, quote, $, ...)
// goes in double quotes with ", `, $ and \ escaped by a backslash; a plain one stays bare, since
// the fallback launcher of xdg-open (no desktop session) takes the first word as it stands.
[[nodiscard]] std::string exec_argument(std::string_view argument);

// The generic name and comment of an entry in one language, keyed by its locale name ("pt_BR").
struct EntryTranslation {
  std::string locale;
  std::string generic_name;
  std::string comment;
};

// The launcher entry: `Exec=<program> %u` and the handled types, with the generic name and
// comment in each language given. An installed copy passes the bare name "zarodownload" (found
// in PATH).
[[nodiscard]] std::string launcher_entry(const std::filesystem::path& program,
                                         const std::vector<EntryTranslation>& translations = {});
// The autostart entry: `Exec=<program> --startup`.
[[nodiscard]] std::string autostart_entry(const std::filesystem::path& program);

// The words of an entry file's Exec value, unescaped and unquoted; none when the file is not a
// readable desktop entry or has no Exec.
[[nodiscard]] std::optional<std::vector<std::string>> exec_words(const std::filesystem::path& entry_file);

// `zarodownload` beside the running program (the front that every start goes through); none when
// the running program's path can't be read.
[[nodiscard]] std::optional<std::filesystem::path> front_program();

}  // namespace platform
