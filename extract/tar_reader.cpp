/*
 * Unpacks tar archives, plain or compressed with gzip or xz, by streaming them through one
 * libarchive reader into write_entries.
 */
#include "extract/extract.h"
#include "extract/internal/archive_source.h"
#include "extract/internal/write_entries.h"

namespace extract::lib {
Result<void> extract_tar(const std::filesystem::path& archive, ArchiveKind kind, Extraction& run) {
  auto source = detail::open_file_source(archive);
  if (!source) return std::unexpected(source.error());
  detail::Utf8Names utf8_names;
  detail::ArchivePtr reader = detail::new_reader();
  archive_read_support_format_tar(reader.get());
  // Only the filter of the given kind is enabled, so a plain tar is read with no decompression of
  // its own.
  if (kind == ArchiveKind::tar_gz) archive_read_support_filter_gzip(reader.get());
  if (kind == ArchiveKind::tar_xz) archive_read_support_filter_xz(reader.get());
  if (!detail::open_over(reader.get(), **source)) return std::unexpected(detail::archive_failure(reader.get()));
  return detail::write_entries(reader.get(), run);
}

}  // namespace extract::lib
