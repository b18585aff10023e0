#pragma once
// The renderer's marker files in the data folder: the memory between starts of which renderer
// failed or was too slow. Writes and removals that fail are ignored; without a data folder there
// are no markers. Any thread.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ui/renderer/renderer_choice.h"

namespace renderer {

// "<data>/direct3d-<word>", or nullopt without a data folder.
[[nodiscard]] std::optional<std::filesystem::path> marker_path(std::string_view word);
[[nodiscard]] std::optional<std::filesystem::path> opengl_slow_path();

struct FailureRecord {
  DrawFailure kind = DrawFailure::other;
  std::string detail;
  bool operator==(const FailureRecord&) const = default;
};
// Pure: the trimmed text split at its first line feed; a first line that is no file word makes
// kind "other" with the whole trimmed text as detail.
[[nodiscard]] FailureRecord parse_failure_record(std::string_view text);

// "direct3d-failed.txt" = "<file word>\n<detail>".
void write_failure(DrawFailure kind, std::string_view detail);
void write_opengl_slow(std::string_view text);
void write_starting_marker();
void remove_starting_marker();

// The user chose the SDL renderer again: this start's failure kind back to none, the record and the
// starting marker removed.
void clear_direct3d_failure();
// The user chose OpenGL again: "opengl-slow.txt" removed.
void clear_opengl_slow();
// The starting marker or the failure record exists.
[[nodiscard]] bool direct3d_marked();
[[nodiscard]] bool opengl_slow_marked();

// This start's failure kind (none until set) and the detail read at start-up.
void set_failure_kind(DrawFailure kind);
[[nodiscard]] DrawFailure last_failure_kind();
[[nodiscard]] std::string remembered_failure_detail();

// The windowed start-up's rules before the decision: a starting marker left behind becomes an
// "ended-early" record; a readable record sets this start's kind and detail. Returns failed_before.
bool apply_startup_markers();

}  // namespace renderer
