/*
 * Feeds libarchive from a Source, so that format readers need not know whether the bytes come from
 * one file or from joined parts. open_archive_source picks the source and open_over registers the
 * callbacks with it as their data; from then on each pull through entry_data may make libarchive
 * call back into the source. When a source fails, read_callback leaves the error number on the
 * reader, and archive_failure later uses it to tell disk trouble from bad data.
 */
#include "extract/internal/archive_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/utf8.h"
#include "extract/internal/name_text.h"

namespace extract::detail {
namespace {

class FileSource final : public Source {
 public:
  FileSource(posix::UniqueFd fd, std::uint64_t size, std::string shown)
      : fd_(std::move(fd)), size_(size), shown_(std::move(shown)) {}
  // May return fewer bytes than asked, and 0 at the end of the file. A read interrupted by a
  // signal is repeated rather than reported.
  Result<std::size_t> read(char* buffer, std::size_t size) override {
    for (;;) {
      const ssize_t n = ::read(fd_.get(), buffer, size);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) return std::unexpected(io_errno(errno, "reading " + shown_));
    }
  }
  std::optional<std::uint64_t> seek(std::int64_t offset, int whence) override {
    const off_t at = ::lseek(fd_.get(), offset, whence);
    if (at < 0) return std::nullopt;
    return static_cast<std::uint64_t>(at);
  }
  std::uint64_t total() const override { return size_; }

 private:
  posix::UniqueFd fd_;
  // Taken once at opening; total() does not follow a file that changes size later.
  std::uint64_t size_;
  std::string shown_;
};

class PartsSource final : public Source {
 public:
  explicit PartsSource(volumes::MultiVolume parts) : parts_(std::move(parts)) {}
  Result<std::size_t> read(char* buffer, std::size_t size) override { return parts_.read(buffer, size); }
  std::optional<std::uint64_t> seek(std::int64_t offset, int whence) override { return parts_.seek(offset, whence); }
  std::uint64_t total() const override { return parts_.total(); }

 private:
  volumes::MultiVolume parts_;
};

// Hands libarchive a pointer into the source's own buffer, up to 65536 bytes a call. The bytes
// hold until the next call overwrites them, and a count of 0 tells libarchive that the stream has
// ended.
la_ssize_t read_callback(struct archive* reader, void* data, const void** buffer) {
  auto* source = static_cast<Source*>(data);
  auto n = source->read(source->callback_buffer.data(), source->callback_buffer.size());
  if (!n) {
    // The number stored here is what archive_failure reads back. The text goes through "%s"
    // because it can hold a file name with percent signs.
    archive_set_error(reader, n.error().code.value(), "%s", n.error().detail.c_str());
    return ARCHIVE_FATAL;
  }
  *buffer = source->callback_buffer.data();
  return static_cast<la_ssize_t>(*n);
}

la_int64_t seek_callback(struct archive*, void* data, la_int64_t offset, int whence) {
  const auto at = static_cast<Source*>(data)->seek(offset, whence);
  return at ? static_cast<la_int64_t>(*at) : ARCHIVE_FATAL;
}

// Returns how far the position really moved: from 1000 with a request of 5000 it goes to 6000 and
// returns 5000. A 0 is no error; libarchive then reads through the bytes instead.
la_int64_t skip_callback(struct archive*, void* data, la_int64_t request) {
  auto* source = static_cast<Source*>(data);
  const auto before = source->seek(0, SEEK_CUR);
  const auto after = source->seek(request, SEEK_CUR);
  return before && after ? static_cast<la_int64_t>(*after - *before) : 0;
}

// libarchive also puts errno values on the reader for its own findings, such as EINVAL for misuse,
// so a positive number alone doesn't prove that the system failed. Only the numbers listed here
// count as such; the others end up as damaged.
bool is_system_failure(int error) {
  switch (error) {
    case EIO: case ENOENT: case EACCES: case EPERM: case ENXIO: case ENODEV: case ESTALE:
    case ENOMEDIUM: case EBADF: case EISDIR: case ENOTCONN: case EHOSTDOWN: case ENOSPC:
      return true;
    default:
      return false;
  }
}

}  // namespace

// False also covers a refused seek. After a false or an error the buffer may be partly filled:
// asking for 22 bytes when 10 are left stores those 10 and returns false.
Result<bool> Source::read_at(std::uint64_t offset, char* buffer, std::size_t size) {
  if (!seek(static_cast<std::int64_t>(offset), SEEK_SET)) return false;
  std::size_t have = 0;
  while (have < size) {
    auto n = read(buffer + have, size - have);
    if (!n) return std::unexpected(n.error());
    if (*n == 0) return false;
    have += *n;
  }
  return true;
}

Result<std::unique_ptr<Source>> open_file_source(const std::filesystem::path& path) {
  posix::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::unexpected(io_errno(errno, "opening " + path.string()));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return std::unexpected(io_errno(errno, "reading " + path.string()));
  return std::make_unique<FileSource>(std::move(fd), static_cast<std::uint64_t>(st.st_size), path.string());
}

std::unique_ptr<Source> multi_volume_source(volumes::MultiVolume parts) {
  return std::make_unique<PartsSource>(std::move(parts));
}

Result<std::unique_ptr<Source>> open_archive_source(const std::filesystem::path& archive, bool split_sets) {
  const auto volume = volumes::parse_volume_name(archive.filename().string());
  // Without `split_sets` even a name like "a.7z.001" is opened as a single file.
  if (split_sets && volume && volume->style == volumes::VolumeStyle::split) {
    auto parts = volumes::open_volumes(archive);
    if (!parts) return std::unexpected(parts.error());
    return multi_volume_source(std::move(*parts));
  }
  return open_file_source(archive);
}

ArchivePtr new_reader() { return ArchivePtr(archive_read_new(), &archive_read_free); }

bool open_over(struct archive* reader, Source& source) {
  // The source may have been moved by read_at before, while libarchive takes the current position
  // as the start of the archive.
  if (!source.seek(0, SEEK_SET)) return false;
  archive_read_set_read_callback(reader, read_callback);
  archive_read_set_seek_callback(reader, seek_callback);
  archive_read_set_skip_callback(reader, skip_callback);
  archive_read_set_callback_data(reader, &source);
  // Anything but ARCHIVE_OK counts as failure, a warning included.
  return archive_read_open1(reader) == ARCHIVE_OK;
}

std::string archive_text(struct archive* reader) {
  const char* text = archive_error_string(reader);
  // The string is null when no error was recorded on the reader. The text is repaired because it
  // may quote bytes that aren't UTF-8.
  return text != nullptr ? repair_utf8(text) : std::string("unknown error");
}

ExtractError archive_failure(struct archive* reader) {
  const int error = archive_errno(reader);
  // With ENOENT on the reader the result is io and carries that code; with EINVAL it is damaged
  // and keeps only the text.
  if (error > 0 && is_system_failure(error)) return io_errno(error, archive_text(reader));
  return damaged(archive_text(reader));
}

// The returned function holds the bare reader pointer, so it must not be called once the reader is
// freed. It reads whichever entry is current at the time of the call, so an entry's data has to be
// taken before moving to the next header.
std::function<Result<std::size_t>(char*, std::size_t)> entry_data(struct archive* reader) {
  return [reader](char* buffer, std::size_t size) -> Result<std::size_t> {
    for (;;) {
      const la_ssize_t n = archive_read_data(reader, buffer, size);
      if (n >= 0) return static_cast<std::size_t>(n);
      // ARCHIVE_RETRY means that the same call may be made again. The other negative results,
      // ARCHIVE_WARN among them, end the read with an error.
      if (n != ARCHIVE_RETRY) return std::unexpected(archive_failure(reader));
    }
  };
}

std::string entry_name(struct archive_entry* entry, bool fallback_cp437) {
  const char* raw = archive_entry_pathname(entry);
  if (raw == nullptr) raw = archive_entry_pathname_utf8(entry);
  // A name that can't be had in either form comes back empty, which check_entry_path refuses as
  // "empty name".
  if (raw == nullptr) return std::string();
  const std::string_view bytes(raw);
  if (utf8::valid(bytes)) return std::string(bytes);
  // Reached only for bytes that aren't valid UTF-8: a lone 0x82 becomes "é" by code page 437, or
  // else a replacement character.
  return fallback_cp437 ? from_cp437(bytes) : repair_utf8(bytes);
}

Utf8Names::Utf8Names() {
  locale_ = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  // uselocale acts on the calling thread only, so the object must be destroyed on the thread that
  // made it. If the locale can't be created, nothing is switched and the destructor does nothing.
  if (locale_ != nullptr) previous_ = ::uselocale(locale_);
}

// The previous locale is put back first, since a locale still in use must not be freed.
Utf8Names::~Utf8Names() {
  if (locale_ == nullptr) return;
  ::uselocale(previous_);
  ::freelocale(locale_);
}

}  // namespace extract::detail
