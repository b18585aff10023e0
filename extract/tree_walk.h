#pragma once
// Walking what an extraction left: the audit that removes what 7-Zip should not have written, and
// the report of every placed file. Links are never followed. Blocking; the run's thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "extract/extraction.h"

namespace extract::safe {

using FileCallback = std::function<void(const std::filesystem::path& file)>;

// Removes every link, device, pipe or socket and every item whose path below `root` is not
// already a safe plain path; returns what it removed with the reasons, in the order found. Io when
// a folder can't be listed.
[[nodiscard]] Result<std::vector<Skipped>> audit_tree(const std::filesystem::path& root, std::uint64_t max_depth);

// Hands every file below `folder` (links left out) to `on_file`; the number reported.
[[nodiscard]] Result<std::uint64_t> report_files(const std::filesystem::path& folder, const FileCallback& on_file);

}  // namespace extract::safe
