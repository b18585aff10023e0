/*
 * Extracts a ZIP archive through libarchive, one entry at a time, handing names and data to the
 * safe writer functions. The archive's directory is checked for overlap before libarchive opens
 * the source. Each file is then pulled by the writer through a callback that reads from the
 * current entry, so an entry must be finished before the next header is requested. Failures pass
 * through zip_error, which separates password trouble from other errors.
 */
#include <cstring>

#include "extract/extract.h"
#include "extract/internal/archive_source.h"
#include "extract/internal/zip_directory.h"
#include "extract/safe_writer.h"
#include "extract/volumes.h"

namespace extract::lib {
namespace {

// libarchive's words for an encrypted entry met without a password, and for a failed password check.
bool says_password_required(const std::string& text) {
  return text.find("Passphrase required") != std::string::npos ||
         text.find("Password required") != std::string::npos;
}
bool says_password_wrong(const std::string& text) { return text.find("Incorrect passphrase") != std::string::npos; }

// The kind is read from libarchive's message text. A "required" message despite a given password
// means that password did not serve, so it counts as wrong; without one, the caller learns that a
// password is needed.
ExtractError zip_error(struct archive* reader, bool password_given) {
  const std::string text = detail::archive_text(reader);
  if (says_password_required(text)) {
    return error_of(password_given ? ErrorKind::wrong_password : ErrorKind::needs_password);
  }
  if (says_password_wrong(text)) return error_of(ErrorKind::wrong_password);
  return detail::archive_failure(reader);
}

}  // namespace

Result<void> extract_zip(const std::filesystem::path& archive, Extraction& run,
                         const std::optional<std::string>& password) {
  auto opened = detail::open_archive_source(archive, true);
  if (!opened) return std::unexpected(opened.error());
  // Must outlive the reader, which reads through it. The reader is declared later and so is
  // destroyed first.
  std::unique_ptr<detail::Source> source = std::move(*opened);
  const auto entries = detail::check_zip_overlap(*source);
  if (!entries) return std::unexpected(entries.error());
  if (*entries == 0) return {};  // only an end record: nothing to read

  detail::Utf8Names utf8_names;
  detail::ArchivePtr reader = detail::new_reader();
  archive_read_support_format_zip_seekable(reader.get());
  if (password) archive_read_add_passphrase(reader.get(), password->c_str());
  if (!detail::open_over(reader.get(), *source)) return std::unexpected(zip_error(reader.get(), password.has_value()));

  for (;;) {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(reader.get(), &entry);
    if (status == ARCHIVE_EOF) break;
    // A warning still leaves a usable entry; only the lower codes, failed and fatal, end the
    // extraction.
    if (status < ARCHIVE_WARN) return std::unexpected(zip_error(reader.get(), password.has_value()));
    const std::string name = detail::entry_name(entry, true);
    if (archive_entry_filetype(entry) == AE_IFLNK) {
      // The entry's data is left unread; the next header call skips over it.
      safe::skip(run, name, "link");
      continue;
    }
    // Folders are told by a trailing slash or backslash in the name, not by the entry's file type.
    const bool is_folder = !name.empty() && (name.back() == '/' || name.back() == '\\');
    if (is_folder) {
      if (auto added = safe::add_dir(run, name); !added) return added;
      continue;
    }
    const bool encrypted = archive_entry_is_encrypted(entry) != 0;
    // An entry may carry no size in advance; the writer is then given none rather than a false 0.
    const std::optional<std::uint64_t> declared =
        archive_entry_size_is_set(entry) ? std::optional<std::uint64_t>(archive_entry_size(entry)) : std::nullopt;
    const ByteReader data = [&](char* buffer, std::size_t size) -> Result<std::size_t> {
      for (;;) {
        const la_ssize_t n = archive_read_data(reader.get(), buffer, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (n != ARCHIVE_RETRY) return std::unexpected(zip_error(reader.get(), password.has_value()));
      }
    };
    auto written = safe::write_file(run, name, declared, data);
    if (!written) {
      // ZIP's password check covers only a byte or two, so a wrong password can pass it and show
      // up later as data that doesn't decode. Damage in an encrypted entry is therefore reported
      // as a wrong password.
      if (written.error().kind == ErrorKind::damaged && encrypted) return std::unexpected(error_of(ErrorKind::wrong_password));
      return written;
    }
  }
  return {};
}

}  // namespace extract::lib
