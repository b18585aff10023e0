/*
 * Runs one extraction from detection to placing. The kind found in the content selects a reader,
 * which fills a fresh temporary folder through the shared Extraction; that object also collects
 * the skipped entries and the byte count for the outcome. Only after the reader succeeds does
 * place_result take the folder over, so a failed run puts nothing in its final place.
 */
#include "extract/extract.h"

#include "core/log.h"
#include "extract/place_result.h"
#include "extract/seven_zip.h"
#include "extract/temp_folder.h"
#include "extract/volumes.h"

namespace extract::lib {
namespace {

// 7z and RAR where 7-Zip can't be sandboxed. What the built-in reader can't read is refused with
// the reason rather than handed to 7-Zip unsandboxed.
Result<void> read_without_7zip(const std::filesystem::path& archive, ArchiveKind kind, Extraction& run) {
  logging::get("zarodownload::extract").info("extract: {} goes to the built-in reader", archive.string());
  auto read = extract_7z_rar(archive, kind, run);
  if (read) return read;
  // Only failures that may be due to the built-in reader's limits become no_sandbox. A cancel, a
  // reached limit or a disk error keeps its own kind.
  switch (read.error().kind) {
    case ErrorKind::damaged:
    case ErrorKind::needs_password:
    case ErrorKind::wrong_password:
      return std::unexpected(ExtractError{.kind = ErrorKind::no_sandbox, .detail = read.error().detail});
    default:
      return read;
  }
}

}  // namespace

Result<ExtractOutcome> extract(const std::filesystem::path& archive, const ExtractOptions& options) {
  // Two layers: the outer result fails when the file can't be read, the inner optional is empty
  // when its content matches no kind.
  auto kind = detect_kind(archive);
  if (!kind) return std::unexpected(kind.error());
  if (!*kind) return std::unexpected(error_of(ErrorKind::not_archive));
  auto temp = TempFolder::create(options.destination);
  if (!temp) return std::unexpected(temp.error());

  // `run` only borrows the folder's descriptor and the stop flag, so `temp` and `options` must
  // outlive the reading.
  Extraction run{.root = temp->folder(),
                 .root_fd = temp->fd(),
                 .limit = options.limit,
                 .max_entries = options.max_entries,
                 .max_depth = options.max_depth,
                 .stop = options.stop.get()};
  // A default Result<void> means success, so a kind that assigned nothing here would go on to be
  // placed as an empty folder.
  Result<void> read;
  switch (**kind) {
    case ArchiveKind::zip:
      read = extract_zip(archive, run, options.password);
      break;
    case ArchiveKind::seven_zip:
    case ArchiveKind::rar: {
      // Checked before the reader is chosen, so without a 7-Zip path the built-in reader isn't
      // tried either.
      if (!options.seven_zip) return std::unexpected(error_of(ErrorKind::seven_zip_missing));
      const auto volume = volumes::parse_volume_name(archive.filename().string());
      // The set is opened just for its error, before any reader starts; the opened parts are
      // dropped at the end of the inner if.
      if (volume && volume->style == volumes::VolumeStyle::split) {
        if (auto parts = volumes::open_volumes(archive); !parts) return std::unexpected(parts.error());
      }
      if (options.sandbox && external::sandbox_works(*options.sandbox)) {
        read = external::run_7zip(*options.seven_zip, *options.sandbox, archive, run, options.password);
        // A 7-Zip without the format's codec (Debian's has no RAR) opened nothing and wrote nothing.
        if (!read && read.error().kind == ErrorKind::not_archive) read = extract_7z_rar(archive, **kind, run);
      } else {
        read = read_without_7zip(archive, **kind, run);
      }
      break;
    }
    case ArchiveKind::gz:
    case ArchiveKind::xz:
      read = extract_single(archive, **kind, run);
      break;
    case ArchiveKind::tar:
    case ArchiveKind::tar_gz:
    case ArchiveKind::tar_xz:
      read = extract_tar(archive, **kind, run);
      break;
  }
  if (!read) return std::unexpected(read.error());

  // `temp` is moved away here, so `run.root_fd` must not be used from this point on; only the
  // counters and the skipped list are still read.
  auto placed = safe::place_result(std::move(*temp), folder_name(archive), safe::placing_from(options.subfolder),
                                   options.on_file);
  if (!placed) return std::unexpected(placed.error());
  return ExtractOutcome{.folder = placed->folder,
                        .skipped = std::move(run.skipped),
                        .files = placed->files,
                        .bytes = run.written,
                        .numbered = placed->numbered};
}

}  // namespace extract::lib
