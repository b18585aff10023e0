#include "torrent/folder_name.h"

#include "core/format_chars.h"
#include "core/utf8.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace torrent {
namespace {

// A folder name's limit on the file systems we write to.
constexpr std::size_t kMaxComponentBytes = 255;

std::u32string decode(std::string_view text) {
  std::u32string out;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
  }
  return out;
}

bool reserved(char32_t c) {
  return std::u32string_view(U"<>:\"/\\|?*").find(c) != std::u32string_view::npos || c <= 0x1F ||
         (c >= 0x7F && c <= 0x9F);
}

}  // namespace

std::string replace_reserved_chars(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char32_t c : decode(text)) utf8::append(out, reserved(c) ? U'_' : c);
  return out;
}

std::string safe_folder_name(std::string_view name, std::string_view info_hash) {
  // The invisible format characters go first, as from any downloaded file's name: a direction
  // override in a magnet link's name would otherwise make "x\u202egpj.exe" read as "xexe.jpg".
  std::u32string chars;
  for (const char32_t c : decode(name)) {
    if (!unicode_format::is_format_char(c)) chars.push_back(reserved(c) ? U'_' : c);
  }
  std::size_t start = 0;
  std::size_t end = chars.size();
  while (start < end && u_isUWhiteSpace(static_cast<UChar32>(chars[start]))) ++start;
  while (end > start && u_isUWhiteSpace(static_cast<UChar32>(chars[end - 1]))) --end;
  while (end > start && chars[end - 1] == U'.') --end;
  std::string out;
  for (std::size_t i = start; i < end; ++i) {
    std::string one;
    utf8::append(one, chars[i]);
    if (out.size() + one.size() > kMaxComponentBytes) break;
    out += one;
  }
  if (out.empty()) return std::string(info_hash);
  return out;
}

}  // namespace torrent
