#pragma once
// The only way archive entries reach the disk: each name is checked, no link is followed, names
// that are taken are numbered, and the run's limits on entries, bytes and depth are kept. Every
// function runs on the run's thread and blocks on the file system.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "extract/extraction.h"

namespace extract::safe {

// Records the entry as left out (and logs it).
void skip(Extraction& run, std::string_view name, std::string_view reason);

// True when a part of root/parts... below the root is a link (nothing further exists: false).
[[nodiscard]] bool through_link(int root_fd, const std::vector<std::string>& parts);

// A folder entry. TooManyEntries, Cancelled or Io end the run; a refused name is only skipped.
[[nodiscard]] Result<void> add_dir(Extraction& run, std::string_view name);

// A file entry with its declared size when the format gives one, and the permission bits to give
// it exactly (none: 0666 less the umask). Besides add_dir's errors: TooLarge past the run's limit,
// Damaged when the entry outgrows its declared size by more than 1 MiB, and the reader's own
// errors. The bytes that cross a limit are never written.
[[nodiscard]] Result<void> write_file(Extraction& run, std::string_view name, std::optional<std::uint64_t> declared,
                                      const ByteReader& reader, std::optional<unsigned> mode = std::nullopt);

// A link entry, for runs that keep a program's links (users' archives never get any). The link is
// made but nothing of the run goes through it; an absolute target, or one that climbs above the
// root on paper, is skipped as "link leaving the folder". Errors as add_dir's.
[[nodiscard]] Result<void> add_link(Extraction& run, std::string_view name, std::string_view target);
// After the last entry: removes each link add_link made whose target, resolved below the root with
// every link on the way, leaves the root ("link leaving the folder") or is not there ("link to
// nothing"). Io when a link can't be removed.
[[nodiscard]] Result<void> drop_links_leaving(Extraction& run);

}  // namespace extract::safe
