#pragma once
// A verified release file put in place the way this copy was installed. Most ways end with a
// program to start (the updated program with "/updated"); the apply step only prepares the files
// and says what to start, the update window starts it and the program then exits. A copy from a
// package manager (the .deb included) and a self-built copy are never replaced: their updates are
// the package manager's and the repository's. Also the start's clean-up of what an update left.

#include "tools/self_update/install_kind.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace updates {

struct UpdateOutcome {
  enum class Kind : std::uint8_t { run, opened, failed };
  Kind kind = Kind::failed;
  std::vector<std::string> command;  // run: the program and its arguments
  std::string error;                 // failed
  bool operator==(const UpdateOutcome&) const = default;
};

[[nodiscard]] UpdateOutcome failed_outcome(std::string text);

// Where an update goes: the running program (the front program beside it where there is one) and
// the updates folder ("updates" in the data folder).
struct ApplyPlace {
  std::optional<std::filesystem::path> program;
  std::optional<std::filesystem::path> updates_folder;
};
[[nodiscard]] ApplyPlace this_process_place();
// "updates" in the data folder; none without one.
[[nodiscard]] std::optional<std::filesystem::path> updates_folder();

// {program, "/updated"}.
[[nodiscard]] std::vector<std::string> restart_command(const std::filesystem::path& program);

// Blocks (unpacking, copies, child processes): a blocking-pool thread.
[[nodiscard]] UpdateOutcome apply_update(tools::InstallKind kind, const std::filesystem::path& file,
                                         const ApplyPlace& place);

// Once per start on a thread of its own: the files the last update moved aside as "<name>.old"
// (as it listed them; the program's folder may hold other programs' files) and the updates folder
// go. Failures are ignored.
void tidy_leftovers(const ApplyPlace& place);

}  // namespace updates
