// What a stopped video job keeps of its run's files, by what yt-dlp reported, and the progress
// lines that report them.

#include "tools/video/download_run.h"
#include "tools/video/run_files.h"

#include "testing/child_process.h"
#include "testing/temp_folder.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

TEST(RunFiles, AStopKeepsWhatYtDlpGoesOnWithAndNeverTouchesOthersFiles) {
  const fs::path folder = "/videos";
  video::RunFiles files;
  files.add_output(folder / "v.mp4");
  files.add_download(folder / "v.f1.mp4.part", folder / "v.f1.mp4");
  files.add_download(folder / "v.f2.m4a.part", folder / "v.f2.m4a");
  files.add_download(std::nullopt, folder / "v.en.vtt");
  files.add_output(fs::path("/other") / "x.mp4");
  const std::pair<const char*, bool> cases[] = {
      {"v.f1.mp4.part", false},        // a part file
      {"v.f1.mp4.part-Frag3", false},  // a fragment of it
      {"v.f2.m4a.ytdl", false},        // the note of a fragmented download
      {"v.f1.mp4", false},             // a finished stream waiting for the merge
      {"v.en.vtt", false},             // a finished subtitle
      {"v.en.srt", true},              // the same subtitle converted
      {"v.temp.mp4", true},            // the merge under way
      {"v.mp4", true},                 // the output, not finished
      {"v.pdf", false},                // not the run's, though it begins like its files
      {"v.mp4.bak", false},
      {"w.mp4", false},
      {"x.mp4", false},  // reported in another folder
  };
  for (const auto& [name, removed] : cases) EXPECT_EQ(files.removed_after_stop(name), removed) << name;

  // Only names that came during the run are looked at.
  const fixture::TempFolder temp("run-files");
  video::RunFiles here;
  here.add_output(temp.path() / "v.mp4");
  for (const char* name : {"v.mp4", "v.temp.mp4", "v.pdf"}) fixture::write_text_file(temp.path() / name, "x");
  EXPECT_EQ(here.left_after_stop(temp.path(), {"v.mp4"}), std::vector<fs::path>{temp.path() / "v.temp.mp4"});
}

TEST(RunFiles, ProgressLinesCarryTheFilesAfterTheFigures) {
  const std::string sep(1, video::kNameSeparator);
  const std::string text = "10 100 NA 5.5" + sep + "/o/v.mp4.part" + sep + "/o/v.mp4";
  const auto line = video::split_progress(text);
  EXPECT_EQ(line.figures, "10 100 NA 5.5");
  EXPECT_EQ(line.temporary, fs::path("/o/v.mp4.part"));
  EXPECT_EQ(line.final_name, fs::path("/o/v.mp4"));
  const std::string finished_text = "100 100 NA NA" + sep + "NA" + sep + "/o/v.mp4";
  const auto finished = video::split_progress(finished_text);
  EXPECT_EQ(finished.temporary, std::nullopt);
  EXPECT_EQ(finished.final_name, fs::path("/o/v.mp4"));
  const auto bare = video::split_progress("1 2 3 4");
  EXPECT_EQ(bare.figures, "1 2 3 4");
  EXPECT_EQ(bare.final_name, std::nullopt);
}

}  // namespace
