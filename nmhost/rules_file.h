#pragma once
// The capture rules of the list store, read again only when the file changed: a host serving a
// browser for hours answers thousands of messages, and the list of a busy user takes a tenth of a
// second to read. A change is any difference in the file's identity, size or times, which every
// save of the program (a rename over the old file) makes; a file modified less than a second before
// it was read is read again, since a save in the same clock tick would leave its times as they were.
// Used by one thread.

#include "nmhost/capture_settings.h"

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <optional>

#include <sys/types.h>

namespace capture {

// The largest list file read for its rules; past it (or for what is not a regular file) the
// defaults serve.
inline constexpr std::size_t kMaxListFile = 256u << 20;

class RulesFile {
 public:
  // The rules of downloads.json in the data folder as it is now; the defaults when there is no data
  // folder or the file is missing, unreadable, not a regular file or larger than kMaxListFile.
  // Blocks on the file when it changed.
  const CaptureRules& current();

 private:
  struct Stamp {
    std::filesystem::path path;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    bool operator==(const Stamp& other) const;
  };
  std::optional<Stamp> stamp_;  // of the file the rules were read from; none: defaults in use
  bool trusted_ = false;        // the stamp alone tells whether the file changed
  CaptureRules rules_ = default_rules();
};

}  // namespace capture
