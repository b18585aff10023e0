#pragma once
// libarchive over our own byte sources (one file, or the parts of a split set), and the turning of
// its failures into ExtractError. Only files of extract/ include this.

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/unique_fd.h"
#include "extract/extract_error.h"
#include "extract/volumes.h"

namespace extract::detail {

// A seekable stream of the archive's bytes.
class Source {
 public:
  virtual ~Source() = default;
  [[nodiscard]] virtual Result<std::size_t> read(char* buffer, std::size_t size) = 0;
  [[nodiscard]] virtual std::optional<std::uint64_t> seek(std::int64_t offset, int whence) = 0;
  [[nodiscard]] virtual std::uint64_t total() const = 0;
  // Reads exactly `size` bytes at `offset` (the position moves); false when the stream ends first.
  [[nodiscard]] Result<bool> read_at(std::uint64_t offset, char* buffer, std::size_t size);

  std::vector<char> callback_buffer = std::vector<char>(65536);  // what libarchive reads into
};

[[nodiscard]] Result<std::unique_ptr<Source>> open_file_source(const std::filesystem::path& path);
[[nodiscard]] std::unique_ptr<Source> multi_volume_source(volumes::MultiVolume parts);
// The archive's bytes: every part of a split set ("name.7z.001", "name.zip.001", ...) when
// `split_sets` and the name is such a part, else the one file.
[[nodiscard]] Result<std::unique_ptr<Source>> open_archive_source(const std::filesystem::path& archive, bool split_sets);

using ArchivePtr = std::unique_ptr<struct archive, decltype(&archive_read_free)>;
[[nodiscard]] ArchivePtr new_reader();

// Opens `reader` (formats and filters already chosen) over `source`, which must outlive it. The
// libarchive error is left on the reader on failure.
[[nodiscard]] bool open_over(struct archive* reader, Source& source);

// The reader's last failure: Io when the system failed (the file vanished, no access, a read
// error), else Damaged with libarchive's text.
[[nodiscard]] ExtractError archive_failure(struct archive* reader);
[[nodiscard]] std::string archive_text(struct archive* reader);

// The current entry's data as the safety layer reads it; failures through archive_failure.
[[nodiscard]] std::function<Result<std::size_t>(char*, std::size_t)> entry_data(struct archive* reader);

// The entry's name as text: UTF-8 when it is, else `fallback_cp437` decides between code page 437
// (zip names) and replacement characters.
[[nodiscard]] std::string entry_name(struct archive_entry* entry, bool fallback_cp437);

// While alive, this thread reads names as UTF-8 whatever the process locale, so libarchive hands
// them over unchanged.
class Utf8Names {
 public:
  Utf8Names();
  ~Utf8Names();
  Utf8Names(const Utf8Names&) = delete;
  Utf8Names& operator=(const Utf8Names&) = delete;

 private:
  locale_t locale_ = nullptr;
  locale_t previous_ = nullptr;
};

}  // namespace extract::detail
