#pragma once
// The tools folder (`tools` in the data folder) and its records: `programs.json`, the programs the
// user registered; `system.json`, the system's packaged programs found by the installers; and each
// tool folder's `current.json`, the own copy. Every lookup reads the files again (and looks for the
// system's program on PATH, probing it once when it is new there); a record whose
// program file is gone counts as absent. A program the user registered wins (a gallery-dl older
// than 1.20.0 excepted); otherwise the newer of the system's program and the own copy. Saves of
// both lists are serialised across threads and processes, so two registrations never drop each
// other. Synchronous; any thread.

#include "tools/registry/tool_kind.h"
#include "tools/update/update_error.h"

#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>

namespace tools {

// None without a data folder; the folder is not created.
[[nodiscard]] std::optional<std::filesystem::path> tools_folder();

// Never fails: a missing or malformed file is an empty record.
[[nodiscard]] Programs load_programs(const std::filesystem::path& tools);
std::expected<void, tools_update::ToolUpdateError> save_programs(const std::filesystem::path& tools,
                                                                 const Programs& programs);
// The text `programs.json` holds for a record; BadRelease when a path is not valid Unicode.
[[nodiscard]] std::expected<std::string, tools_update::ToolUpdateError> programs_text(const Programs& programs);

[[nodiscard]] std::optional<Installed> read_current(const std::filesystem::path& tools, ToolKind kind);
[[nodiscard]] std::optional<Installed> registered_program(const std::filesystem::path& tools, ToolKind kind);
[[nodiscard]] std::optional<Installed> installed_ytdlp(const std::filesystem::path& tools);
[[nodiscard]] std::optional<Installed> installed_ffmpeg(const std::filesystem::path& tools);
[[nodiscard]] std::optional<Installed> installed_gallery_dl(const std::filesystem::path& tools);
[[nodiscard]] std::optional<Installed> registered_gallery_dl_too_old(const std::filesystem::path& tools);

// Runs the program with its version switch (20 s) and reads its version; WrongProgram otherwise.
[[nodiscard]] std::expected<Installed, tools_update::ToolUpdateError> probe_program(ToolKind kind,
                                                                                    const std::filesystem::path& exe);
// The version from a version run's standard output, as probe_program reads it.
[[nodiscard]] std::optional<std::string> version_from_output(ToolKind kind, std::string_view output);
[[nodiscard]] std::expected<Installed, tools_update::ToolUpdateError> register_program(
    const std::filesystem::path& tools, ToolKind kind, const std::filesystem::path& exe);
// Records the system's packaged program (probed) as the system's, not as the user's choice; a
// registration of the same program file in `programs.json` (written so by earlier versions) goes.
[[nodiscard]] std::expected<Installed, tools_update::ToolUpdateError> record_system_program(
    const std::filesystem::path& tools, ToolKind kind, const std::filesystem::path& exe);
// The system's packaged program of the kind (verified by the system's package manager): the
// program file of its name in `folder`, or without one the first in the absolute folders of PATH.
// An empty folder: none. Blocking (file look-ups).
[[nodiscard]] std::optional<std::filesystem::path> find_system_program(
    ToolKind kind, const std::optional<std::filesystem::path>& folder = std::nullopt);
// The system's program as `system.json` records it; when none is recorded (or its file is gone),
// or a folder is given, the one find_system_program finds, probed and recorded when it is not the
// recorded one. What the window's helpers, the video downloads and the installers all take for the
// system's copy. Blocking (a probe runs the program, up to 20 s).
[[nodiscard]] std::optional<Installed> system_program(const std::filesystem::path& tools, ToolKind kind,
                                                      const std::optional<std::filesystem::path>& folder = std::nullopt);
// The newer of two copies by version (release order); the first on a tie.
[[nodiscard]] std::optional<Installed> newer_of(std::optional<Installed> a, std::optional<Installed> b);
// Nothing when the kind had no member; else the save's outcome.
[[nodiscard]] std::optional<std::expected<void, tools_update::ToolUpdateError>> unregister_program(
    const std::filesystem::path& tools, ToolKind kind);

}  // namespace tools

namespace tools_update {

// Writes `current.json` of a tool folder (safely) and deletes every version folder but the new and
// the previous one. Disk on a failed write, when nothing is deleted.
std::expected<tools::Installed, ToolUpdateError> write_installed(const std::filesystem::path& tool_folder,
                                                                 const tools::Installed& record);
// The record `current.json` holds, whether or not its program exists.
[[nodiscard]] std::optional<tools::Installed> read_installed_file(const std::filesystem::path& file);

}  // namespace tools_update
