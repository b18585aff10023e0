#pragma once
// What the transfers of a download's task tree end with, and how that end is recorded.

#include "engine/download_error.h"

#include <cstdint>
#include <filesystem>

namespace download {

struct DownloadShared;

// The success of a download body: the final path (the target, or the free name the finishing
// step chose) and the size.
struct Completion {
  std::filesystem::path path{};
  std::uint64_t size = 0;
  bool operator==(const Completion&) const = default;
};

// The final message ("Complete: {path}", "Failed: {error}" or "Stopped") and the final stage.
void report_outcome(DownloadShared& shared, const Result<Completion>& outcome);

}  // namespace download
