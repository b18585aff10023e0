#pragma once
// Unpacking a release's symbols archive into its version folder through the archive extraction's
// safety layer: entry names are checked, no link is followed, nothing outside the folder is
// written, and an archive that fails leaves nothing behind.

#include <expected>
#include <filesystem>
#include <string>

namespace crash::symbols {

// Largest unpacked size accepted from a symbols archive.
inline constexpr std::uint64_t kMaxUnpackedBytes = 16ull << 30;

// Unpacks the zip at `archive` into `destination` (created when missing). What is already in the
// destination stays; an item of the archive's top level whose name is taken there is numbered
// ("name (1)"). Fails with a text naming the problem (damaged archive, disk error). Blocking; any
// thread.
[[nodiscard]] std::expected<void, std::string> unpack_symbols_zip(const std::filesystem::path& archive,
                                                                  const std::filesystem::path& destination);

}  // namespace crash::symbols
