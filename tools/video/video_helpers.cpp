/*
 * Answers three small questions around a yt-dlp download from the environment, the caller's values
 * and the file system. The runtime search walks PATH and HOME once and keeps its results for the
 * life of the process; the other functions keep no state. The subtitle pick handles one directory
 * entry per call, so the caller owns the loop, and it leaves the test of the name to
 * is_subtitle_file.
 */
#include "tools/video/video_helpers.h"

#include "core/ascii.h"
#include "core/utf8.h"
#include "tools/process/tool_commands.h"

#include <algorithm>
#include <cstdlib>

namespace tools {

std::vector<std::string> js_runtime_arguments() {
  const auto find = [](bool others_allowed) {
    std::vector<std::filesystem::path> folders;
    if (const char* path = std::getenv("PATH")) {
      std::string_view rest = path;
      while (!rest.empty()) {
        const auto colon = rest.find(':');
        // An empty part of PATH, as between the colons of "/a::/b", is left out, so the search
        // gets no empty folder.
        if (colon != 0) folders.emplace_back(rest.substr(0, colon));
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
      }
    }
    std::optional<std::filesystem::path> home;
    if (const char* h = std::getenv("HOME")) home = std::filesystem::path(h);
    const auto found = proc::find_js_runtime(folders, home, others_allowed);
    if (!found) return std::vector<std::string>{};
    return std::vector<std::string>{"--js-runtimes", found->kind + ":" + utf8::lossy(found->program.string())};
  };
  // Both searches run on the first call, whichever answer is wanted, and static initialisation
  // keeps parallel first calls from repeating them. A later change of PATH or HOME goes unnoticed.
  static const std::vector<std::string> deno_only = find(false);
  static const std::vector<std::string> any = find(true);
  return proc::other_js_runtimes_allowed() ? any : deno_only;
}

bool needs_direct_file_size(bool direct, std::span<const std::optional<std::uint64_t>> format_sizes) {
  if (!direct) return false;
  return std::none_of(format_sizes.begin(), format_sizes.end(), [](const auto& s) { return s.has_value(); });
}

bool is_subtitle_file(std::string_view prefix, const std::filesystem::path& path) {
  if (!path.has_filename() || !path.has_extension()) return false;
  const std::string name = utf8::lossy(path.filename().string());
  if (!name.starts_with(prefix)) return false;
  const std::string extension = ascii::lower(path.extension().string());
  return extension == ".srt" || extension == ".vtt" || extension == ".ass" || extension == ".ttml";
}

std::optional<std::filesystem::path> pick_subtitle_file(const std::filesystem::path& video, std::string_view prefix,
                                                        const std::filesystem::directory_entry* entry,
                                                        std::error_code entry_error) {
  if (entry_error || !entry) return std::nullopt;
  // Put together from the video's own folder, so that the comparison with `video` isn't upset by
  // another spelling of the folder in the listing.
  const auto path = video.parent_path() / entry->path().filename();
  if (path.compare(video) == 0) return std::nullopt;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  if (!is_subtitle_file(prefix, path)) return std::nullopt;
  return path;
}

}  // namespace tools
