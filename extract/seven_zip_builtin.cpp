/*
 * Reads 7z and RAR archives in-process with libarchive: a source over the archive's bytes feeds a
 * reader limited to the formats of the given kind, and write_entries puts what it yields into the
 * run.
 */
#include "extract/extract.h"
#include "extract/internal/archive_source.h"
#include "extract/internal/write_entries.h"
#include "extract/volumes.h"

namespace extract::lib {

Result<void> extract_7z_rar(const std::filesystem::path& archive, ArchiveKind kind, Extraction& run) {
  auto opened = detail::open_archive_source(archive, kind == ArchiveKind::seven_zip);
  if (!opened) return std::unexpected(opened.error());
  // Declared before the reader, so it is destroyed after it: the reader was opened over this
  // source.
  std::unique_ptr<detail::Source> source = std::move(*opened);
  detail::Utf8Names utf8_names;
  detail::ArchivePtr reader = detail::new_reader();
  if (kind == ArchiveKind::seven_zip) {
    archive_read_support_format_7zip(reader.get());
  } else {
    archive_read_support_format_rar(reader.get());
    archive_read_support_format_rar5(reader.get());
  }
  if (!detail::open_over(reader.get(), *source)) return std::unexpected(detail::archive_failure(reader.get()));
  return detail::write_entries(reader.get(), run);
}

}  // namespace extract::lib
