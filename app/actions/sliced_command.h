#pragma once
// A command on many rows under way, as the App's record holds it (app/actions/sliced_commands.h
// carries it out).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <unordered_set>
#include <vector>

#include "app/files/move_job.h"

namespace app {

// A command on many rows carried out a slice per step, the window drawing between its slices
// (app/actions/sliced_commands.h). Each row is acted on once, as it stands when its slice comes.
struct SlicedCommand {
  enum class Kind : std::uint8_t { resume, move, remove };
  // A finished file the move takes along, moved with the others on one worker at its end.
  struct FileToMove {
    std::filesystem::path from, to;
    std::shared_ptr<MoveJob::Outcome> outcome;
  };
  Kind kind = Kind::resume;
  std::vector<std::uint64_t> ids;          // in the order they are acted on
  std::size_t next = 0;                    // the first id of `ids` not reached yet
  std::unordered_set<std::uint64_t> left;  // ids not reached yet that are still this command's
  std::filesystem::path folder;            // a move's new folder
  std::vector<FileToMove> files;           // a move's finished files
  // A removal's: whether the files go too, the rows of the slice under way that leave the list at
  // its end, and what picks the selection after the last slice (delete_downloads).
  bool with_files = false;
  std::vector<std::uint64_t> gone;
  bool had_selection = false;
  std::vector<std::uint64_t> shown_before;
};

}  // namespace app
