#pragma once
// Starting with the session: the XDG autostart entry $XDG_CONFIG_HOME/autostart/zarodownload.desktop,
// `Exec="<program>" --startup`. In the off-screen test mode (VORQ_OFFSCREEN=1) the entry's name
// comes from VORQ_TEST_RUN_VALUE instead, and only when that starts with "ZaroDownloadTest" and is a
// plain file name; otherwise there is no entry name and every operation here does nothing, so a
// test never touches the user's real entry. Blocks on the file system; reports nothing.

#include <filesystem>
#include <optional>

namespace platform {

// The entry's path; none in the test mode without a test name, or without a home.
[[nodiscard]] std::optional<std::filesystem::path> autostart_file();

// With on, writes the entry for `program`; with off, deletes it (and the autostart folder when
// that is left empty).
void set_autostart(bool on, const std::filesystem::path& program);
// The same for the front program beside the running one; with on, nothing when its path can't be
// read.
void set_autostart(bool on);

// True when the entry exists and reads as a desktop entry with a command; what it starts is not
// examined.
[[nodiscard]] bool autostart_registered();

// Rewrites an entry that starts `program` without --startup, so the autostart start goes to the
// notification area. An entry that starts another program (an older copy elsewhere) is never
// touched.
void refresh_autostart(const std::filesystem::path& program);
void refresh_autostart();

}  // namespace platform
