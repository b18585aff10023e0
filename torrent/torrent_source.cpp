#include "torrent/torrent_source.h"

#include "torrent/internal/unicode_trim.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace torrent {

std::optional<TorrentSource> magnet_from_text(std::string_view text) {
  const std::string_view trimmed = internal::trim_unicode(text);
  constexpr std::string_view kScheme = "magnet:?";
  if (trimmed.size() < kScheme.size()) return std::nullopt;
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    char c = trimmed[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kScheme[i]) return std::nullopt;
  }
  // The engine reads only a lower-case scheme.
  return TorrentSource{TorrentSource::Kind::Magnet, "magnet:" + std::string(trimmed.substr(7))};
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
