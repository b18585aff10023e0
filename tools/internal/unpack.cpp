/*
 * Reads an archive with libarchive and writes its entries under a destination folder. Each entry's
 * name goes through safe_entry_path, then through the caller's placement, and the result is
 * written by the extraction layer as a folder, link or file. One Extraction value carries the root
 * descriptor, the limits and the list of skipped entries through the whole run. Links are checked
 * once more after the last entry. The first error ends the run, and what was written until then
 * stays in the destination.
 */
#include "tools/internal/unpack.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <limits>
#include <memory>

#include "core/unique_fd.h"
#include "extract/safe_writer.h"

namespace tools_unpack {
namespace {

namespace fs = std::filesystem;
using tools_update::ToolUpdateError;

constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();

struct ArchiveCloser {
  void operator()(archive* a) const { archive_read_free(a); }
};

// libarchive may have no text for an error, hence the fallback.
ToolUpdateError archive_error(archive* a) {
  const char* text = archive_error_string(a);
  return ToolUpdateError::bad_release(text ? text : "the archive can't be read");
}

// Only an I/O failure counts as a disk error; damage and the other kinds are blamed on the
// release.
ToolUpdateError from_extract(const extract::ExtractError& error) {
  if (error.kind == extract::ErrorKind::io) return ToolUpdateError::disk(error.detail + ": " + error.code.message());
  if (error.kind == extract::ErrorKind::damaged) return ToolUpdateError::bad_release(error.detail);
  return ToolUpdateError::bad_release(std::string(extract::kind_name(error.kind)));
}

}  // namespace

// Resolves the name by text alone, without looking at the disk. "a/../b" gives "b", "a\b" gives
// "a/b", while "../b", "/b" and "C:b" give nothing.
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
      // The depth counts the parts kept so far. "a/../../b" goes 1, 0, -1 and is refused, although
      // it comes back down afterwards.
      if (--depth < 0) return std::nullopt;
      out = out.parent_path();
      continue;
    }
    ++depth;
    out /= part;
  }
  // A name that cancels itself out, like "a/..", stands for the destination itself and gets no
  // path.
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
  // The handle closes itself on each return from here on, but the error text has to be copied out
  // before that, as archive_error does.
  if (rc != ARCHIVE_OK) return std::unexpected(archive_error(a.get()));

  std::error_code ec;
  fs::create_directories(destination, ec);
  if (ec) return std::unexpected(ToolUpdateError::disk(destination.string() + ": " + ec.message()));
  // An O_PATH descriptor can't read the folder; it only serves as the fixed starting point for the
  // calls that write below it.
  const posix::UniqueFd root(::open(destination.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!root) {
    return std::unexpected(
        ToolUpdateError::disk(destination.string() + ": " + std::error_code(errno, std::system_category()).message()));
  }
  // A verified release: its size is known and trusted, so only the way entries take is guarded.
  extract::Extraction run{.root = destination,
                          .root_fd = root.get(),
                          .limit = kNoLimit,
                          .max_entries = kNoLimit,
                          .max_depth = kNoLimit,
                          .exact_names = true,
                          .replace_taken = true};
  // Hands the current entry's content to write_file piece by piece; 0 means its end. It reads from
  // the shared archive handle, so it is valid only until the next header is read.
  const extract::ByteReader data = [&](char* buffer, std::size_t size) -> extract::Result<std::size_t> {
    for (;;) {
      const la_ssize_t n = archive_read_data(a.get(), buffer, size);
      if (n >= 0) return static_cast<std::size_t>(n);
      // ARCHIVE_RETRY means the same read may be tried again; other negative results end the file
      // as damaged.
      if (n != ARCHIVE_RETRY) {
        const char* text = archive_error_string(a.get());
        return std::unexpected(extract::damaged(text ? text : "the archive can't be read"));
      }
    }
  };

  for (;;) {
    archive_entry* entry = nullptr;
    rc = archive_read_next_header(a.get(), &entry);
    if (rc == ARCHIVE_EOF) break;
    // libarchive's codes get lower as they get worse, so a mere warning still lets the entry
    // through.
    if (rc < ARCHIVE_WARN) return std::unexpected(archive_error(a.get()));
    const char* raw = archive_entry_pathname_utf8(entry);
    // The UTF-8 form is missing when the stored name can't be converted; the raw bytes are used
    // then. With neither, the empty name is refused by safe_entry_path.
    if (!raw) raw = archive_entry_pathname(entry);
    const std::string name = raw ? raw : "";
    auto relative = safe_entry_path(name);
    if (!relative) {
      if (unsafe_fails) return std::unexpected(ToolUpdateError::bad_release("unsafe name in the archive"));
      continue;
    }
    const auto placed = place(*relative);
    if (!placed) continue;
    const std::string target = placed->generic_string();
    const auto type = archive_entry_filetype(entry);
    const bool link = type == AE_IFLNK;
    // The extraction layer reports a refused entry by adding to this list, not by an error, so the
    // size before the write is kept to compare with.
    const std::size_t skipped = run.skipped.size();
    extract::Result<void> written;
    // Some archives mark a folder only by the separator at the end of its name. The raw name is
    // tested because the safe path has lost that separator.
    if (name.ends_with('/') || name.ends_with('\\') || type == AE_IFDIR) {
      written = extract::safe::add_dir(run, target);
    } else if (link) {
      const char* to = archive_entry_symlink(entry);
      if (!to) continue;
      written = extract::safe::add_link(run, target, to);
    } else if (archive_entry_hardlink(entry) || type != AE_IFREG) {
      continue;
    } else {
      // The mask drops group and other write as well as the setuid, setgid and sticky bits: 0777
      // becomes 0755 and 0664 becomes 0644. A mode the owner could not read, such as 0, is taken
      // as not recorded and becomes 0644.
      mode_t mode = archive_entry_perm(entry) & 0755;
      if ((mode & 0400) == 0) mode = 0644;
      // Formats that don't store a size up front give nullopt rather than a false 0.
      const std::optional<std::uint64_t> declared =
          archive_entry_size_is_set(entry) ? std::optional<std::uint64_t>(archive_entry_size(entry)) : std::nullopt;
      written = extract::safe::write_file(run, target, declared, data, mode);
    }
    if (!written) return std::unexpected(from_extract(written.error()));
    // A link that would lead out is only left out; a file or folder on a refused way fails.
    if (unsafe_fails && !link && run.skipped.size() > skipped) {
      return std::unexpected(ToolUpdateError::bad_release("unsafe name in the archive"));
    }
  }
  // This waits for the last entry because where a link leads can depend on entries that came after
  // it.
  auto checked = extract::safe::drop_links_leaving(run);
  if (!checked) return std::unexpected(from_extract(checked.error()));
  return {};
}

}  // namespace tools_unpack
