#include "core/version_parts.h"

#include <charconv>

#include "core/ascii.h"

namespace version {
namespace {

std::uint64_t piece_value(std::string_view piece) {
  piece = ascii::trim(piece);
  if (piece.starts_with('+')) piece.remove_prefix(1);
  if (piece.empty()) return 0;
  for (char c : piece) {
    if (c < '0' || c > '9') return 0;
  }
  std::uint64_t v = 0;
  auto [ptr, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), v);
  return ec == std::errc{} && ptr == piece.data() + piece.size() ? v : 0;
}

}  // namespace

VersionParts version_parts(std::string_view text) {
  VersionParts out;
  const auto hyphen = text.find('-');
  out.release = hyphen == std::string_view::npos;
  const std::string_view numbers = text.substr(0, hyphen);
  for (std::size_t at = 0;;) {
    const auto dot = numbers.find('.', at);
    out.parts.push_back(piece_value(numbers.substr(at, dot == std::string_view::npos ? std::string_view::npos : dot - at)));
    if (dot == std::string_view::npos) break;
    at = dot + 1;
  }
  return out;
}

}  // namespace version
