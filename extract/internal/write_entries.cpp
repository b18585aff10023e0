/*
 * Pulls headers from libarchive one at a time and hands each entry to the safety layer, which
 * writes it, adds it as a folder or records it as skipped. The first error ends the loop.
 */
#include "extract/internal/write_entries.h"

#include "extract/internal/archive_source.h"
#include "extract/safe_writer.h"

namespace extract::detail {

Result<void> write_entries(struct archive* reader, Extraction& run) {
  for (;;) {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(reader, &entry);
    if (status == ARCHIVE_EOF) break;
    // ARCHIVE_WARN still comes with a usable entry; the codes below it, ARCHIVE_FAILED and
    // ARCHIVE_FATAL, don't.
    if (status < ARCHIVE_WARN) return std::unexpected(archive_failure(reader));
    const std::string name = entry_name(entry, false);
    const auto type = archive_entry_filetype(entry);
    // Hard links come as regular entries naming their target; sparse files as regular ones with a map.
    const bool plain_file = type == AE_IFREG && archive_entry_hardlink(entry) == nullptr &&
                            archive_entry_sparse_count(entry) == 0;
    if (plain_file) {
      // An unset size stays nullopt rather than 0, because write_file would cap a declared 0 at
      // its slack of 1 MiB.
      const std::optional<std::uint64_t> declared =
          archive_entry_size_is_set(entry) ? std::optional<std::uint64_t>(archive_entry_size(entry)) : std::nullopt;
      if (auto written = safe::write_file(run, name, declared, entry_data(reader)); !written) return written;
    } else if (type == AE_IFDIR) {
      if (auto added = safe::add_dir(run, name); !added) return added;
    } else {
      safe::skip(run, name, "link or device");
    }
  }
  return {};
}

}  // namespace extract::detail
