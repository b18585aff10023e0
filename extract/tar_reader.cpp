#include "extract/extract.h"
#include "extract/internal/archive_source.h"
#include "extract/safe_writer.h"

namespace extract::lib {
Result<void> extract_tar(const std::filesystem::path& archive, ArchiveKind kind, Extraction& run) {
  auto source = detail::open_file_source(archive);
  if (!source) return std::unexpected(source.error());
  detail::Utf8Names utf8_names;
  detail::ArchivePtr reader = detail::new_reader();
  archive_read_support_format_tar(reader.get());
  if (kind == ArchiveKind::tar_gz) archive_read_support_filter_gzip(reader.get());
  if (kind == ArchiveKind::tar_xz) archive_read_support_filter_xz(reader.get());
  if (!detail::open_over(reader.get(), **source)) return std::unexpected(detail::archive_failure(reader.get()));

  for (;;) {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(reader.get(), &entry);
    if (status == ARCHIVE_EOF) break;
    if (status < ARCHIVE_WARN) return std::unexpected(detail::archive_failure(reader.get()));
    const std::string name = detail::entry_name(entry, false);
    const auto type = archive_entry_filetype(entry);
    // Hard links come as regular entries naming their target; sparse files as regular ones with a map.
    const bool plain_file = type == AE_IFREG && archive_entry_hardlink(entry) == nullptr &&
                            archive_entry_sparse_count(entry) == 0;
    if (plain_file) {
      const std::optional<std::uint64_t> declared =
          archive_entry_size_is_set(entry) ? std::optional<std::uint64_t>(archive_entry_size(entry)) : std::nullopt;
      if (auto written = safe::write_file(run, name, declared, detail::entry_data(reader.get())); !written) return written;
    } else if (type == AE_IFDIR) {
      if (auto added = safe::add_dir(run, name); !added) return added;
    } else {
      safe::skip(run, name, "link or device");
    }
  }
  return {};
}

}  // namespace extract::lib
