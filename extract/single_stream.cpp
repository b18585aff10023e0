/*
 * Decompresses a lone gzip or xz stream into one file named after the archive, using libarchive's
 * raw format to present the stream as a single entry.
 */
#include "core/ascii.h"
#include "extract/extract.h"
#include "extract/internal/archive_source.h"
#include "extract/safe_writer.h"

namespace extract::lib {

Result<void> extract_single(const std::filesystem::path& archive, ArchiveKind kind, Extraction& run) {
  auto source = detail::open_file_source(archive);
  if (!source) return std::unexpected(source.error());
  const std::string file_name = archive.filename().string();
  // Only a name longer than three characters can lose its suffix: "data.GZ" gives "data",
  // "data.bin" gives "data.bin.out" and ".gz" gives ".gz.out".
  const std::string suffix = file_name.size() > 3 ? ascii::lower(file_name.substr(file_name.size() - 3)) : "";
  const bool cut = suffix == ".gz" || suffix == ".xz";
  const std::string output = cut ? file_name.substr(0, file_name.size() - 3) : file_name + ".out";

  detail::ArchivePtr reader = detail::new_reader();
  archive_read_support_format_raw(reader.get());
  if (kind == ArchiveKind::gz) archive_read_support_filter_gzip(reader.get());
  if (kind == ArchiveKind::xz) archive_read_support_filter_xz(reader.get());
  if (!detail::open_over(reader.get(), **source)) return std::unexpected(detail::archive_failure(reader.get()));
  archive_entry* entry = nullptr;
  const int status = archive_read_next_header(reader.get(), &entry);
  // No entry at all means there is no content; a reader that returns 0 at once still goes through
  // write_file under the same name.
  if (status == ARCHIVE_EOF) {
    return safe::write_file(run, output, std::nullopt, [](char*, std::size_t) -> Result<std::size_t> { return 0; });
  }
  // A warning doesn't stop the run; only codes below ARCHIVE_WARN do.
  if (status < ARCHIVE_WARN) return std::unexpected(detail::archive_failure(reader.get()));
  return safe::write_file(run, output, std::nullopt, detail::entry_data(reader.get()));
}

}  // namespace extract::lib
