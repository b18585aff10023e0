#include "store/internal/stored_text.h"

#include <unicode/utf8.h>

#include <cstdint>

namespace store::detail {
namespace {

// Calls `valid(begin, length)` for each run of well-formed UTF-8 and `invalid(byte)` for each
// byte of an undecodable sequence, in order.
template <class Valid, class Invalid>
void walk(std::string_view bytes, Valid valid, Invalid invalid) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto length = static_cast<std::int32_t>(bytes.size());
  std::int32_t i = 0, run = 0;
  while (i < length) {
    const std::int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(s, i, length, c);
    if (c < 0) {
      if (start > run) valid(run, start - run);
      for (std::int32_t b = start; b < i; ++b) invalid(s[b]);
      run = i;
    }
  }
  if (length > run) valid(run, length - run);
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string valid_text(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  walk(
      bytes, [&](std::int32_t at, std::int32_t n) { out.append(bytes.substr(at, n)); },
      [&](std::uint8_t) { out += "\xEF\xBF\xBD"; });
  return out;
}

std::string path_to_text(const std::filesystem::path& path) {
  static constexpr char kHex[] = "0123456789abcdef";
  const std::string& bytes = path.native();
  std::string out;
  out.reserve(bytes.size());
  walk(
      bytes, [&](std::int32_t at, std::int32_t n) { out.append(std::string_view(bytes).substr(at, n)); },
      [&](std::uint8_t b) {
        out += '\0';
        out += kHex[b >> 4];
        out += kHex[b & 0xf];
      });
  return out;
}

std::optional<std::filesystem::path> path_from_text(std::string_view text) {
  if (text.find('\0') == std::string_view::npos) return std::filesystem::path(std::string(text));
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\0') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int hi = hex_digit(text[i + 1]), lo = hex_digit(text[i + 2]);
    // Only bytes of undecodable sequences are ever escaped, and those are all 0x80 or above: an
    // escaped NUL would cut the path short and an escaped '/' would lead into another folder.
    if (hi < 8 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return std::filesystem::path(std::move(out));
}

}  // namespace store::detail
