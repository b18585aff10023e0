/*
 * Joins the pure list text functions to the disk and turns each failure into a translated
 * sentence. Writing builds the complete text before it touches the file; reading loads the
 * complete file, repairs its encoding, then parses it. Finding no address counts as a failure, so
 * a caller that gets a result can rely on entries being there.
 */
#include "app/exchange/list_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "texts/ui_language.h"
#include "core/utf8.h"
#include "i18n/placeholders.h"
#include "ipc/safe_save.h"

namespace exchange {
namespace {

std::string filled(std::string_view english, std::string_view name, std::string_view value) {
  return intl::fill_placeholders(i18n::tr(english), {{name, value}});
}

// A Linux file name may hold any bytes, so it is made valid UTF-8 before it is shown.
std::string file_name_text(const std::filesystem::path& path) {
  return utf8::lossy(path.filename().string());
}

// Every way out after a successful open closes the descriptor. A folder can be opened read-only,
// but its first read fails, so it is reported as an error too.
std::expected<std::string, std::error_code> read_whole(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(std::error_code(errno, std::generic_category()));
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      // A signal that interrupts the read is no failure; the same read is tried again.
      if (errno == EINTR) continue;
      // Taken before close, which may change errno.
      const std::error_code error(errno, std::generic_category());
      ::close(fd);
      return std::unexpected(error);
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

}  // namespace

std::expected<void, std::string> write_list_file(const std::filesystem::path& path,
                                                 const std::vector<transfer::ExportRow>& rows,
                                                 ListFormat format) {
  // No rows give an empty text, which is still saved.
  const std::string text =
      format == ListFormat::vu2 ? transfer::export_line(rows) : transfer::export_addresses(rows);
  auto saved = ipc::save_file(path, text);
  if (!saved) return std::unexpected(filled("The list could not be saved: {error}", "error", saved.error().code.message()));
  return {};
}

std::expected<ImportedLinks, std::string> read_list_file(const std::filesystem::path& path) {
  ImportedLinks result{.source = file_name_text(path), .entries = {}};
  auto bytes = read_whole(path);
  if (!bytes) return std::unexpected(filled("The file could not be read: {error}", "error", bytes.error().message()));
  // Invalid bytes are replaced rather than refused, so a list in another encoding can still yield
  // its plain ASCII addresses.
  result.entries = transfer::read_link_list(utf8::lossy(*bytes));
  if (result.entries.empty())
    return std::unexpected(filled("No web addresses were found in {file}.", "file", result.source));
  return result;
}

std::string export_title() { return std::string(i18n::tr("Export")); }
std::string import_title() { return std::string(i18n::tr("Import")); }

}  // namespace exchange
