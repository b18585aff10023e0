/*
 * Builds the file selection window's content for one torrent download. The running session is
 * asked first; when it gives no file list, the kept .torrent file and the item's own choice stand
 * in. Both ways yield a DialogFileSource, from which one loop makes the entries and the total for
 * the heading.
 */
#include "app/torrent/files_dialog_state.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "texts/number_texts.h"
#include "texts/ui_language.h"
#include "app/torrent/torrents_state.h"
#include "torrent/torrent_source.h"

namespace torrents {
namespace {

struct DialogFileSource {
  std::vector<torrent::TorrentFile> files;
  // No value means every file is chosen; an empty list means none is.
  std::optional<std::vector<std::uint64_t>> chosen;
  std::optional<std::vector<std::uint64_t>> progress;  // bytes per file number, from a live session
};

std::optional<DialogFileSource> files_from_session(const store::TorrentSpec& spec, TorrentsState& state) {
  const SessionPtr session = state.running();  // tries the slot only; the reference outlives it
  if (!session) return std::nullopt;
  auto contents = session->contents(spec.hash);
  if (!contents) return std::nullopt;
  DialogFileSource source{.files = std::move(contents->files), .chosen = std::move(contents->chosen), .progress = {}};
  // A failed status leaves progress empty while the file list still serves: the sizes on disk are
  // used then.
  if (auto status = session->status(spec.hash)) source.progress = std::move(status->file_progress);
  return source;
}

std::optional<DialogFileSource> files_from_kept_torrent(const store::TorrentSpec& spec) {
  const auto folder = torrents_folder();
  const auto kept = folder ? kept_torrent_path(*folder, spec.hash) : std::nullopt;
  if (!kept) return std::nullopt;
  auto bytes = torrent::read_torrent_file(*kept);
  if (!bytes) return std::nullopt;
  auto files = torrent::metadata_files(*bytes);
  if (!files) return std::nullopt;
  return DialogFileSource{.files = std::move(*files), .chosen = spec.files, .progress = {}};
}

// A missing or unreadable file counts as 0 bytes.
std::uint64_t file_size_on_disk(const std::filesystem::path& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return ec ? 0 : static_cast<std::uint64_t>(size);
}

}  // namespace

std::optional<TorrentFilesDialog> files_dialog_state(const store::Item& item, TorrentsState& state) {
  if (!item.torrent) return std::nullopt;
  const store::TorrentSpec& spec = *item.torrent;
  auto source = files_from_session(spec, state);
  if (!source) source = files_from_kept_torrent(spec);
  if (!source) return std::nullopt;

  const bool complete = item.status == store::DownloadStatus::complete;
  TorrentFilesDialog dialog{.entries = {}, .folder = spec.folder, .heading = {}, .pending = {},
                            .download_id = item.id, .complete = complete};
  std::uint64_t total = 0;
  for (std::uint64_t number = 0; number < source->files.size(); ++number) {
    const auto& file = source->files[number];
    // Numbers are positions in the torrent's full list, so skipped files leave gaps: of three
    // files with padding at position 1, the entries are 0 and 2. Numbering the entries instead
    // would match the wrong files in the choice and the progress.
    if (file.padding || file.path.empty()) continue;
    TorrentFileEntry entry{.path = file.path, .length = file.length, .number = number, .chosen = true, .done = 0};
    entry.chosen = !source->chosen || std::find(source->chosen->begin(), source->chosen->end(), number) !=
                                          source->chosen->end();
    // A finished download has its chosen files whole wherever they went; a file left out has only
    // what lies on disk (ticked in the window, it would read as done while it is not there).
    if (complete && entry.chosen) {
      entry.done = file.length;
    } else if (source->progress) {
      // A progress list shorter than the file list reads as 0 for the files past its end.
      const std::uint64_t done = number < source->progress->size() ? (*source->progress)[number] : 0;
      entry.done = std::min(done, file.length);
    } else {
      // Capped, so a longer file of that name on disk cannot show more than the whole.
      entry.done = std::min(file_size_on_disk(spec.folder / std::filesystem::path(file.path)), file.length);
    }
    // Files left out count too: the heading gives the size of all entries, not of the choice.
    total += file.length;
    dialog.entries.push_back(std::move(entry));
  }
  const std::string count = i18n::catalogue().translate_plural(i18n::current_language(), dialog.entries.size(),
                                                               "{n} file", "{n} files");
  dialog.heading = item.file_name + "  (" + count + ", " + i18n::format_size(total) + ")";
  return dialog;
}

}  // namespace torrents
