#include "tools/internal/unpack.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace tools_unpack {
namespace {

namespace fs = std::filesystem;
using tools_update::ToolUpdateError;

struct ArchiveCloser {
  void operator()(archive* a) const { archive_read_free(a); }
};

ToolUpdateError archive_error(archive* a) {
  const char* text = archive_error_string(a);
  return ToolUpdateError::bad_release(text ? text : "the archive can't be read");
}

ToolUpdateError disk_error(const fs::path& path, int error) {
  return ToolUpdateError::disk(path.string() + ": " + std::error_code(error, std::system_category()).message());
}

std::expected<void, ToolUpdateError> write_entry(archive* a, const fs::path& target, mode_t mode) {
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (ec) return std::unexpected(ToolUpdateError::disk(target.parent_path().string() + ": " + ec.message()));
  // A later entry of the same name replaces an earlier one; never through a link.
  if (::unlink(target.c_str()) != 0 && errno != ENOENT) return std::unexpected(disk_error(target, errno));
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return std::unexpected(disk_error(target, errno));
  const void* block = nullptr;
  size_t size = 0;
  la_int64_t offset = 0;
  for (;;) {
    const int rc = archive_read_data_block(a, &block, &size, &offset);
    if (rc == ARCHIVE_EOF) break;
    if (rc < ARCHIVE_WARN) {
      auto error = ToolUpdateError::disk(target.string() + ": " + (archive_error_string(a) ? archive_error_string(a) : "read error"));
      ::close(fd);
      return std::unexpected(error);
    }
    const auto* bytes = static_cast<const char*>(block);
    size_t done = 0;
    while (done < size) {
      const ssize_t n = ::pwrite(fd, bytes + done, size - done, offset + static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        const int error = errno;
        ::close(fd);
        return std::unexpected(disk_error(target, error));
      }
      done += static_cast<size_t>(n);
    }
  }
  ::fchmod(fd, mode);  // not narrowed by the umask
  if (::close(fd) != 0) return std::unexpected(disk_error(target, errno));
  return {};
}

}  // namespace

std::optional<fs::path> safe_entry_path(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  std::string text(name);
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  if (text.starts_with('/') || (text.size() >= 2 && text[1] == ':')) return std::nullopt;
  fs::path out;
  int depth = 0;
  for (const auto& part : fs::path(text)) {
    const std::string p = part.string();
    if (p.empty() || p == ".") continue;
    if (p == "..") {
      if (--depth < 0) return std::nullopt;
      out = out.parent_path();
      continue;
    }
    ++depth;
    out /= part;
  }
  if (out.empty()) return std::nullopt;
  return out;
}

std::expected<void, ToolUpdateError> unpack(const Source& source, const fs::path& destination, const Placement& place,
                                            bool unsafe_fails) {
  std::unique_ptr<archive, ArchiveCloser> a(archive_read_new());
  archive_read_support_format_all(a.get());
  archive_read_support_filter_all(a.get());
  int rc;
  if (!source.bytes.empty()) {
    rc = archive_read_open_memory(a.get(), source.bytes.data(), source.bytes.size());
  } else {
    rc = archive_read_open_filename(a.get(), source.file.c_str(), 65536);
  }
  if (rc != ARCHIVE_OK) return std::unexpected(archive_error(a.get()));

  for (;;) {
    archive_entry* entry = nullptr;
    rc = archive_read_next_header(a.get(), &entry);
    if (rc == ARCHIVE_EOF) break;
    if (rc < ARCHIVE_WARN) return std::unexpected(archive_error(a.get()));
    const char* raw = archive_entry_pathname_utf8(entry);
    if (!raw) raw = archive_entry_pathname(entry);
    const std::string name = raw ? raw : "";
    auto relative = safe_entry_path(name);
    if (!relative) {
      if (unsafe_fails) return std::unexpected(ToolUpdateError::bad_release("unsafe name in the archive"));
      continue;
    }
    const bool folder = name.ends_with('/') || name.ends_with('\\') || archive_entry_filetype(entry) == AE_IFDIR;
    const auto placed = place(*relative);
    if (!placed) continue;
    const fs::path target = destination / *placed;
    if (folder) {
      std::error_code ec;
      fs::create_directories(target, ec);
      if (ec) return std::unexpected(ToolUpdateError::disk(target.string() + ": " + ec.message()));
      continue;
    }
    if (archive_entry_filetype(entry) == AE_IFLNK) {
      // Only links that stay inside the archive's own tree.
      const char* to = archive_entry_symlink(entry);
      if (!to || *to == '/' || !safe_entry_path((relative->parent_path() / to).generic_string())) continue;
      std::error_code ec;
      fs::create_directories(target.parent_path(), ec);
      fs::remove(target, ec);
      fs::create_symlink(to, target, ec);
      if (ec) return std::unexpected(ToolUpdateError::disk(target.string() + ": " + ec.message()));
      continue;
    }
    if (archive_entry_hardlink(entry) || archive_entry_filetype(entry) != AE_IFREG) continue;
    mode_t mode = archive_entry_perm(entry) & 0755;
    if ((mode & 0400) == 0) mode = 0644;
    if (auto written = write_entry(a.get(), target, mode); !written) return written;
  }
  return {};
}

}  // namespace tools_unpack
