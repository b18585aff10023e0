#pragma once
// The context of one extraction run: where entries go, what was left out, and the limits that
// stop archive bombs. Owned by the run's thread; only `stop` is set by another thread.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "extract/extract_error.h"

namespace extract {

// An entry left out, with one of the fixed reasons ("absolute path", "goes outside the folder",
// "drive or stream name", "folders too deep", "empty name", "not a plain path", "through a link",
// "link", "link or device", "unsafe name", "link leaving the folder", "link to nothing").
struct Skipped {
  std::string name{};  // as the archive gives it (or its path below the root for the audit)
  std::string reason{};
  bool operator==(const Skipped&) const = default;
};

struct Extraction {
  std::filesystem::path root{};  // the temporary folder
  int root_fd = -1;              // open on `root`; borrowed from its TempFolder
  std::vector<Skipped> skipped{};
  std::uint64_t limit = 0;        // most bytes written in total
  std::uint64_t max_entries = 0;  // most files and folders handled
  std::uint64_t max_depth = 0;    // most path parts of a name
  // A program's own release rather than a user's archive: names are kept as they are (not made
  // safe for other systems' disks) and a later entry replaces a file of the same name.
  bool exact_names = false;
  bool replace_taken = false;
  const std::atomic<bool>* stop = nullptr;
  std::uint64_t written = 0;
  std::uint64_t entries = 0;
  std::vector<std::string> links{};  // made by add_link, below the root

  [[nodiscard]] bool stopped() const { return stop != nullptr && stop->load(std::memory_order_relaxed); }
};

// Fills at most `size` bytes; 0 at the end. The format's reader classifies its failures (Damaged
// for bad data, Io for the disk).
using ByteReader = std::function<Result<std::size_t>(char* buffer, std::size_t size)>;

}  // namespace extract
