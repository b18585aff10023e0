#pragma once
// The entry loop of the formats that need nothing of their own (tar, 7z and RAR read by
// libarchive): plain files and folders through the safety layer, everything else left out.

#include "extract/extraction.h"

struct archive;

namespace extract::detail {

// Reads every entry of the open `reader` into the run. Failures as the safety layer's and
// archive_failure's.
[[nodiscard]] Result<void> write_entries(struct archive* reader, Extraction& run);

}  // namespace extract::detail
