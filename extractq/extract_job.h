#pragma once
// One archive (or complete multi-part set) to extract, and the work around the archive reader that
// the queue's worker does: the write limit, the 7-Zip program, moving the parts to the trash.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "extract/extract.h"

namespace extractq {

struct ExtractJob {
  std::vector<std::uint64_t> ids{};              // the parts' downloads, in part order
  std::filesystem::path archive{};               // the first part's target: the job's key
  std::vector<std::filesystem::path> parts{};    // every part's target, in part order
  std::string url{};                             // the first part's address
  std::optional<std::string> password{};         // to try first
  std::optional<std::string> referrer{};         // in memory only
  bool delete_after = false;
  bool forced = false;                           // asked for by the user
  std::uint8_t folder_choice = 0;                // 0, 1 or 2
  bool operator==(const ExtractJob&) const = default;
};

// What the worker did with the parts after the archive reader finished.
enum class TrashResult : std::uint8_t { kept = 0, moved = 1, not_asked = 2 };

struct JobResult {
  extract::Result<extract::ExtractOutcome> outcome;
  TrashResult trash = TrashResult::not_asked;
};

// Marks one extracted file with the download's origin (address and referring page).
using OriginMarker = std::function<void(const std::filesystem::path& file, const ExtractJob& job)>;

// 200 times the parts' size (saturating), at least 20 GiB, lowered to the free space less 128 MiB
// (0 when less is free) when that is known. Pure.
[[nodiscard]] std::uint64_t write_limit(std::uint64_t parts_size, std::optional<std::uint64_t> free_space);

// VORQ_TEST_7ZIP when set (empty or "none": no 7-Zip), else the search of the PATH.
[[nodiscard]] std::optional<std::filesystem::path> sevenzip_program();

// Runs the archive reader for the job; blocks. Any thread (the queue's "extract" worker).
[[nodiscard]] extract::Result<extract::ExtractOutcome> run_job(const ExtractJob& job,
                                                               std::shared_ptr<const std::atomic<bool>> stop,
                                                               const OriginMarker& mark);

// Moves the parts to the desktop's trash, the freedesktop Trash through GIO (VORQ_TEST_TRASH_DIR:
// into that folder instead); true when all were moved; the first failure ends the work. Blocking.
[[nodiscard]] bool move_to_recycle_bin(const std::vector<std::filesystem::path>& parts);

}  // namespace extractq
