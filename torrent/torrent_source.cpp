/*
 * Rewrites a magnet link part by part into one normal spelling, and reads a file whole into memory
 * under a size cap. The two entry points share no state. Text that is no magnet link gives
 * nullopt, while a file that can't be read gives an error with code and message.
 */
#include "torrent/torrent_source.h"

#include "core/white_space.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace torrent {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Only the text is folded, so the prefix must be passed in lower case; a capital in it would never
// match.
bool starts_without_case(std::string_view text, std::string_view lower_prefix) {
  if (text.size() < lower_prefix.size()) return false;
  for (std::size_t i = 0; i < lower_prefix.size(); ++i) {
    if (lower(text[i]) != lower_prefix[i]) return false;
  }
  return true;
}

// One "key=value" of the link as the engine reads it: the key in lower case, and in an exact topic
// the "urn:btih:" or "urn:btmh:" in lower case; a base32 info hash goes in capitals, as it is
// decoded, a hexadecimal one as it came.
std::string normal_parameter(std::string_view part) {
  const auto equals = part.find('=');
  std::string out;
  for (const char c : part.substr(0, equals)) out += lower(c);
  if (equals == std::string_view::npos) return out;
  out += '=';
  std::string_view value = part.substr(equals + 1);
  if (out == "xt=" || out.starts_with("xt.")) {
    for (const std::string_view urn : {std::string_view("urn:btih:"), std::string_view("urn:btmh:")}) {
      if (!starts_without_case(value, urn)) continue;
      out += urn;
      value.remove_prefix(urn.size());
      // 32 characters of 5 bits make a 160-bit hash, so this length means base32. A hexadecimal
      // one has 40 and falls through to the plain copy.
      if (urn == "urn:btih:" && value.size() == 32) {
        for (const char c : value) out += upper(c);
        return out;
      }
      break;
    }
  }
  out += value;
  return out;
}

}  // namespace

std::optional<TorrentSource> magnet_from_text(std::string_view text) {
  const std::string_view trimmed = white_space::trim(text);
  constexpr std::string_view kScheme = "magnet:?";
  if (!starts_without_case(trimmed, kScheme)) return std::nullopt;
  // The engine reads only a lower-case scheme and lower-case keys; QR codes often carry capitals.
  std::string link(kScheme);
  std::string_view rest = trimmed.substr(kScheme.size());
  // The fragment is cut off before the split, so that an "&" inside it starts no new part, and
  // goes back on unchanged at the end.
  const auto hash = rest.find('#');
  const std::string_view fragment = hash == std::string_view::npos ? std::string_view() : rest.substr(hash);
  rest = rest.substr(0, hash);
  bool first = true;
  while (!rest.empty()) {
    const auto amp = rest.find('&');
    if (!first) link += '&';
    first = false;
    link += normal_parameter(rest.substr(0, amp));
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  link += fragment;
  return TorrentSource{TorrentSource::Kind::Magnet, std::move(link)};
}

std::expected<std::string, IoError> read_torrent_file(const std::filesystem::path& path) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) {
    const std::error_code code(errno, std::generic_category());
    return std::unexpected(IoError{code, code.message()});
  }
  std::string bytes;
  char buffer[65536];
  // The size may pass the cap by up to one buffer, which is how an oversized file shows. A file of
  // exactly 10485760 bytes fills 160 buffers, reads 0 more and is accepted; one byte more ends the
  // loop above the cap.
  while (bytes.size() <= kMaxTorrentFileBytes) {
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
    bytes.append(buffer, got);
    if (got < sizeof buffer) {
      if (std::ferror(file.get())) {
        // fread need not set errno, and a code of 0 would read as success, hence EIO.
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
