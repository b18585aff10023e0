/*
 * Keeps the memory of renderer failures in small files, where a file's presence or its text is the
 * message to the next start. The path functions give nullopt without a data folder and the file
 * helpers accept that, so callers needn't check. apply_startup_markers loads the record into a
 * state shared by the process, which the getters then read without touching the disk.
 */
#include "ui/renderer/markers.h"

#include <fstream>
#include <mutex>
#include <sstream>

#include "core/ascii.h"
#include "core/log.h"
#include "ipc/data_folder.h"
#include "ipc/safe_save.h"

namespace renderer {
namespace {

logging::Logger marker_log() { return logging::get("zarodownload::renderer"); }

// Kind and detail have a lock each, so the two are not read or changed as one unit.
struct FailureState {
  std::mutex kind_mutex;
  DrawFailure kind = DrawFailure::none;
  std::mutex detail_mutex;
  std::optional<std::string> detail;
};

FailureState& failure_state() {
  static FailureState state;
  return state;
}

void write_marker(const std::optional<std::filesystem::path>& path, std::string_view content) {
  if (!path) return;
  if (auto saved = ipc::save_file(*path, content); !saved) {
    marker_log().debug("marker {} not written", path->string());
  }
}

void remove_marker(const std::optional<std::filesystem::path>& path) {
  if (!path) return;
  // The error_code overload keeps a missing file or a failed removal from throwing.
  std::error_code ec;
  std::filesystem::remove(*path, ec);
}

bool marker_exists(const std::optional<std::filesystem::path>& path) {
  std::error_code ec;
  return path && std::filesystem::exists(*path, ec);
}

std::optional<std::string> read_marker(const std::optional<std::filesystem::path>& path) {
  if (!path) return std::nullopt;
  std::ifstream in(*path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(text).str();
}

}  // namespace

std::optional<std::filesystem::path> marker_path(std::string_view word) {
  auto dir = ipc::data_dir();
  if (!dir) return std::nullopt;
  return *dir / ("direct3d-" + std::string(word));
}

std::optional<std::filesystem::path> opengl_slow_path() {
  auto dir = ipc::data_dir();
  if (!dir) return std::nullopt;
  return *dir / "opengl-slow.txt";
}

FailureRecord parse_failure_record(std::string_view text) {
  text = ascii::trim(text);
  const auto lf = text.find('\n');
  const std::string_view first = ascii::trim(text.substr(0, lf));
  const std::string_view rest = lf == std::string_view::npos ? std::string_view{} : ascii::trim(text.substr(lf + 1));
  // "lost-twice\ncard gone" gives lost_twice with the detail "card gone"; "card gone" alone gives
  // other with that same detail. Further line feeds stay inside the detail.
  if (auto kind = failure_from_word(first)) return {*kind, std::string(rest)};
  return {DrawFailure::other, std::string(text)};
}

void write_failure(DrawFailure kind, std::string_view detail) {
  write_marker(marker_path("failed.txt"), fmt::format("{}\n{}", failure_word(kind), detail));
}

void write_opengl_slow(std::string_view text) { write_marker(opengl_slow_path(), text); }
// The content is empty because only the file's existence is ever tested.
void write_starting_marker() { write_marker(marker_path("starting"), ""); }
void remove_starting_marker() { remove_marker(marker_path("starting")); }

void clear_direct3d_failure() {
  // Only the kind goes back to none; the detail read at start-up stays in memory.
  set_failure_kind(DrawFailure::none);
  remove_marker(marker_path("failed.txt"));
  remove_marker(marker_path("starting"));
}

void clear_opengl_slow() { remove_marker(opengl_slow_path()); }

// Either file is enough, so this also holds during a start that has written its marker and not yet
// drawn.
bool direct3d_marked() { return marker_exists(marker_path("starting")) || marker_exists(marker_path("failed.txt")); }
bool opengl_slow_marked() { return marker_exists(opengl_slow_path()); }

void set_failure_kind(DrawFailure kind) {
  auto& s = failure_state();
  std::lock_guard lock(s.kind_mutex);
  s.kind = kind;
}

DrawFailure last_failure_kind() {
  auto& s = failure_state();
  std::lock_guard lock(s.kind_mutex);
  return s.kind;
}

std::string remembered_failure_detail() {
  auto& s = failure_state();
  std::lock_guard lock(s.detail_mutex);
  return s.detail.value_or("");
}

bool apply_startup_markers() {
  // A marker still present means that the last start neither drew a frame nor cleaned up on its
  // way out. It is turned into a failure record first, so that the read below finds that record in
  // this same call.
  if (marker_exists(marker_path("starting"))) {
    const std::string detail = fmt::format("the last start with {} ended before its first frame", kGpuName);
    marker_log().warn("{}: {}; drawing with OpenGL until it is chosen again", kGpuName, detail);
    write_failure(DrawFailure::ended_early, detail);
    remove_starting_marker();
  }
  const auto text = read_marker(marker_path("failed.txt"));
  if (!text) return false;
  FailureRecord record = parse_failure_record(*text);
  marker_log().info("{} failed here before ({}: {})", kGpuName, failure_variant(record.kind), record.detail);
  set_failure_kind(record.kind);
  auto& s = failure_state();
  std::lock_guard lock(s.detail_mutex);
  s.detail = std::move(record.detail);
  return true;
}

}  // namespace renderer
