/*
 * Records which names a run reported and decides from them what a stop deletes. add_output and
 * add_download fill three sets of bare names in one folder; left_after_stop then lists that folder
 * and asks removed_after_stop about each new name. The free functions deal with the hidden work
 * folder beside a target. Nothing is deleted here: callers get paths.
 */
#include "tools/video/run_files.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace video {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 9> kSubtitleExtensions = {".srt", ".vtt",  ".ass",   ".ssa",  ".lrc",
                                                                   ".ttml", ".srv3", ".json3", ".dfxp"};

bool is_subtitle(const fs::path& name) {
  const std::string ext = name.extension().string();
  return std::find(kSubtitleExtensions.begin(), kSubtitleExtensions.end(), ext) != kSubtitleExtensions.end();
}

// "a.mp4" -> "a.temp.mp4": yt-dlp's post-processors write beside the file under this name.
std::string with_inner(const std::string& name, std::string_view inner) {
  const fs::path p(name);
  // The extension stays last: "a.mp4" with "keyframes.temp" gives "a.keyframes.temp.mp4".
  return p.stem().string() + "." + std::string(inner) + p.extension().string();
}

}  // namespace

void RunFiles::add(std::set<std::string>& into, const fs::path& path) {
  if (!path.has_filename()) return;
  // Only names in the job's folder count; the first one reported sets it.
  if (!folder_) folder_ = path.parent_path();
  if (path.parent_path() != *folder_) return;
  into.insert(path.filename().string());
}

void RunFiles::add_output(const fs::path& path) { add(outputs_, path); }

void RunFiles::add_download(const std::optional<fs::path>& temporary, const std::optional<fs::path>& final_name) {
  if (temporary) add(temporaries_, *temporary);
  if (final_name) add(downloads_, *final_name);
}

// The tests for what to keep come first and win over the later ones. A name that matches nothing
// is kept.
bool RunFiles::removed_after_stop(const std::string& name) const {
  // What yt-dlp goes on with.
  if (temporaries_.contains(name)) return false;
  for (const auto& t : temporaries_) {
    // Fragments carry the temporary's name: "a.mp4.part-Frag3" belongs to "a.mp4.part".
    if (name.starts_with(t + "-Frag")) return false;
  }
  for (const auto* set : {&downloads_, &outputs_}) {
    for (const auto& d : *set) {
      if (name == d + ".ytdl") return false;
    }
  }
  // A finished stream that isn't itself an output is still waiting to be merged.
  if (downloads_.contains(name) && !outputs_.contains(name)) return false;

  // The run's own half-made files.
  for (const auto* set : {&downloads_, &outputs_}) {
    for (const auto& made : *set) {
      if (name == made) return true;
      if (name == with_inner(made, "temp") || name == with_inner(made, "keyframes.temp")) return true;
      // A subtitle converted to another format sits beside the downloaded one.
      const fs::path m(made), n(name);
      // With "a.en.vtt" downloaded, "a.en.srt" goes, while the vtt was already kept above.
      if (is_subtitle(m) && is_subtitle(n) && m.stem() == n.stem()) return true;
    }
  }
  return false;
}

std::vector<fs::path> RunFiles::left_after_stop(const fs::path& folder, const std::set<std::string>& before) const {
  std::vector<fs::path> out;
  for (const auto& name : folder_names(folder)) {
    if (!before.contains(name) && removed_after_stop(name)) out.push_back(folder / name);
  }
  return out;
}

fs::path work_folder(const fs::path& target) {
  return target.parent_path() / ("." + target.filename().string() + ".vorq");
}

bool has_parts(const fs::path& target) {
  if (!target.has_parent_path() || !target.has_filename()) return false;
  std::error_code ec;
  // symlink_status doesn't follow links, so even a dangling link at the target counts as being
  // there.
  if (fs::exists(fs::symlink_status(target, ec))) return false;
  return !folder_names(work_folder(target)).empty();
}

std::vector<fs::path> part_pieces(const fs::path& target) {
  std::vector<fs::path> out;
  if (!target.has_parent_path() || !target.has_filename()) return out;
  const fs::path work = work_folder(target);
  std::error_code ec;
  // A link in place of the work folder gives no pieces, so nothing behind it is listed for
  // deletion.
  if (!fs::is_directory(fs::symlink_status(work, ec))) return out;
  for (const auto& name : folder_names(work)) out.push_back(work / name);
  // The folder goes last, as it can be removed plainly only once it is empty.
  out.push_back(work);
  return out;
}

std::set<std::string> folder_names(const fs::path& folder) {
  std::set<std::string> out;
  std::error_code ec;
  // The error code overloads don't throw; an error partway ends the loop and returns the names
  // read so far.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    out.insert(it->path().filename().string());
  }
  return out;
}

}  // namespace video
