#pragma once
// Our own reading of a zip's central directory and local headers, for the check that no two
// entries' data overlap (a classic way to build zip bombs and to hide entries) before anything
// is written.

#include <cstdint>
#include <string>

#include "extract/extract_error.h"
#include "extract/internal/archive_source.h"

namespace extract::detail {

// The number of entries when every entry's span, from its local header to the end of its
// compressed data, stands apart; Damaged ("entries overlap", or what could not be read) otherwise;
// Io when the source fails.
[[nodiscard]] Result<std::uint64_t> check_zip_overlap(Source& source);

}  // namespace extract::detail
