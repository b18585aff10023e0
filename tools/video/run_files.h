#pragma once
// The files a video job's yt-dlp runs made, as yt-dlp reports them (each progress line names the
// file a download writes into and the file it becomes; the printed names are the outputs), and
// what a stop removes: the run's unfinished outputs and temporary files go, while what yt-dlp
// continues on the next run stays (".part" files with their fragments and ".ytdl" notes, finished
// streams waiting to be merged, finished subtitles). A file the run did not make is never touched.
// One thread (the job's).

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace video {

class RunFiles {
 public:
  void add_output(const std::filesystem::path& path);
  void add_download(const std::optional<std::filesystem::path>& temporary,
                    const std::optional<std::filesystem::path>& final_name);

  // The entries of `folder` to delete after a stop: there now, not among `before` (the names
  // listed before the run), and made by the run but not to be continued.
  [[nodiscard]] std::vector<std::filesystem::path> left_after_stop(const std::filesystem::path& folder,
                                                                   const std::set<std::string>& before) const;
  // The rule for one name of the folder, the folder's entries of the run being these names.
  [[nodiscard]] bool removed_after_stop(const std::string& name) const;

 private:
  void add(std::set<std::string>& into, const std::filesystem::path& path);

  std::optional<std::filesystem::path> folder_{};
  std::set<std::string> outputs_{};
  std::set<std::string> downloads_{};
  std::set<std::string> temporaries_{};
};

// The hidden folder beside a video download's target where its yt-dlp runs write everything they
// make (parts and their fragments, ".ytdl" notes, streams waiting to be merged, the file before
// its conversion, subtitles) until the finished files move out: "<folder>/.<target's name>.vorq".
// It belongs to the download of that target alone, so no name yt-dlp derives from the target's
// stem ever meets another download's file, however alike their names.
[[nodiscard]] std::filesystem::path work_folder(const std::filesystem::path& target);
// Whether a stopped video job left pieces for yt-dlp to go on with in the target's work folder
// while the target itself is not there. Blocking.
[[nodiscard]] bool has_parts(const std::filesystem::path& target);
// Those pieces themselves, whether the target is there or not, then the work folder: what deleting
// the download with its files takes along, removed in this order. Blocking.
[[nodiscard]] std::vector<std::filesystem::path> part_pieces(const std::filesystem::path& target);

// Every name in the folder; empty when it can't be listed.
[[nodiscard]] std::set<std::string> folder_names(const std::filesystem::path& folder);

}  // namespace video
