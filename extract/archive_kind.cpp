/*
 * Judges archives in two ways: is_archive_name looks at the name alone and touches no disk, while
 * detect_kind reads the head of the file and trusts its magic bytes. Both fold the name to lower
 * case before comparing suffixes, so "A.ZIP" counts as ".zip". folder_name cuts the same suffixes
 * off to name the target folder. The functions share no state beyond the constant tables and can
 * be called in any order.
 */
#include "extract/archive_kind.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "core/lower_case.h"
#include "core/unique_fd.h"
#include "extract/internal/name_text.h"
#include "extract/volumes.h"

namespace extract {
namespace {

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

constexpr std::array<std::string_view, 10> kArchiveSuffixes = {".zip", ".7z",  ".rar",    ".tar", ".tgz",
                                                               ".tar.gz", ".txz", ".tar.xz", ".gz",  ".xz"};
// The order in which folder_name cuts: the longer double suffixes first.
constexpr std::array<std::string_view, 10> kFolderSuffixes = {".tar.gz", ".tar.xz", ".tgz", ".txz", ".zip",
                                                              ".7z",     ".rar",    ".tar", ".gz",  ".xz"};

// The size test comes first, so a short file never makes memcmp read past its end: "ustar" at
// offset 257 needs at least 262 bytes.
bool has(const std::string& bytes, std::size_t offset, std::string_view magic) {
  return bytes.size() >= offset + magic.size() && std::memcmp(bytes.data() + offset, magic.data(), magic.size()) == 0;
}

}  // namespace

bool is_archive_name(std::string_view name) {
  if (volumes::parse_volume_name(name)) return true;
  const std::string lower = utf8::to_lower(name);
  for (const std::string_view suffix : kArchiveSuffixes) {
    // The strict comparison wants something in front of the suffix, so a file called just ".zip"
    // is no archive.
    if (lower.size() > suffix.size() && ends_with(lower, suffix)) return true;
  }
  return false;
}

namespace lib {

Result<std::optional<ArchiveKind>> detect_kind(const std::filesystem::path& path) {
  posix::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::unexpected(io_errno(errno, "opening " + path.string()));
  std::string head(512, '\0');
  std::size_t have = 0;
  // read may return fewer bytes than asked, so this goes on until 512 bytes are in or the file
  // ends.
  while (have < head.size()) {
    const ssize_t n = ::read(fd.get(), head.data() + have, head.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(io_errno(errno, "reading " + path.string()));
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  // Drops the zero padding, which could otherwise pass for content: a file of only the first five
  // xz magic bytes would match the sixth, a zero.
  head.resize(have);
  using namespace std::string_view_literals;
  if (has(head, 0, "PK\x03\x04"sv) || has(head, 0, "PK\x05\x06"sv)) return ArchiveKind::zip;
  if (has(head, 0, "7z\xBC\xAF\x27\x1C"sv)) return ArchiveKind::seven_zip;
  if (has(head, 0, "Rar!\x1A\x07"sv)) return ArchiveKind::rar;
  const std::string lower = utf8::to_lower(path.filename().string());
  // The content inside the compression is not looked at, so the name decides: "a.tgz" is tar_gz,
  // "notes.gz" is gz.
  if (has(head, 0, "\x1F\x8B"sv)) {
    return ends_with(lower, ".tar.gz") || ends_with(lower, ".tgz") ? ArchiveKind::tar_gz : ArchiveKind::gz;
  }
  // The literal is split because "\xFD7" would be read as one longer hex escape; the sv suffix
  // keeps the final zero byte in the length.
  if (has(head, 0, "\xFD" "7zXZ\x00"sv)) {
    return ends_with(lower, ".tar.xz") || ends_with(lower, ".txz") ? ArchiveKind::tar_xz : ArchiveKind::xz;
  }
  if (has(head, 257, "ustar"sv)) return ArchiveKind::tar;
  return std::optional<ArchiveKind>();
}

std::string folder_name(const std::filesystem::path& archive) {
  const std::string name = detail::repair_utf8(archive.filename().string());
  if (const auto volume = volumes::parse_volume_name(name)) return volume->base;
  const std::string lower = utf8::to_lower(name);
  for (const std::string_view suffix : kFolderSuffixes) {
    // The first match ends the search, so "a.tar.gz" gives "a" and not "a.tar". The suffixes are
    // ASCII, so their byte size is also the number of characters to drop.
    if (lower.size() > suffix.size() && ends_with(lower, suffix)) return detail::drop_last_chars(name, suffix.size());
  }
  return name;
}

}  // namespace lib
}  // namespace extract
