#include "torrent/torrent_source.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace torrent {
namespace {

// Length of the white space at the start (or end) of a UTF-8 text.
std::string_view trim_unicode(std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t start = 0;
  while (start < length) {
    int32_t next = start;
    UChar32 c = 0;
    U8_NEXT(bytes, next, length, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    start = next;
  }
  int32_t end = length;
  while (end > start) {
    int32_t prev = end;
    UChar32 c = 0;
    U8_PREV(bytes, start, prev, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = prev;
  }
  return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

}  // namespace

std::optional<TorrentSource> magnet_from_text(std::string_view text) {
  const std::string_view trimmed = trim_unicode(text);
  constexpr std::string_view kScheme = "magnet:?";
  if (trimmed.size() < kScheme.size()) return std::nullopt;
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    char c = trimmed[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kScheme[i]) return std::nullopt;
  }
  return TorrentSource{TorrentSource::Kind::Magnet, std::string(trimmed)};
}

std::expected<std::string, IoError> read_torrent_file(const std::filesystem::path& path) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) {
    const std::error_code code(errno, std::generic_category());
    return std::unexpected(IoError{code, code.message()});
  }
  std::string bytes;
  char buffer[65536];
  while (bytes.size() <= kMaxTorrentFileBytes) {
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
    bytes.append(buffer, got);
    if (got < sizeof buffer) {
      if (std::ferror(file.get())) {
        const std::error_code code(errno ? errno : EIO, std::generic_category());
        return std::unexpected(IoError{code, code.message()});
      }
      break;
    }
  }
  if (bytes.size() > kMaxTorrentFileBytes) {
    return std::unexpected(IoError{std::make_error_code(std::errc::invalid_argument), "larger than a .torrent file can be"});
  }
  return bytes;
}

}  // namespace torrent
