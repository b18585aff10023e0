/*
 * Names the tools and reads their version texts in two separate ways, keeping no state between
 * calls. parse_version gives three 32-bit numbers and backs the minimum check for gallery-dl;
 * release_numbers gives a list of whatever length and backs is_newer. The same text can therefore
 * read differently in the two.
 */
#include "tools/registry/tool_kind.h"

#include "core/ascii.h"

#include <vector>

namespace tools {

std::string_view tool_name(ToolKind kind) {
  constexpr std::array<std::string_view, 3> kNames = {"yt-dlp", "ffmpeg", "gallery-dl"};
  // The enum value is the index, so the names must stay in ToolKind's order.
  return kNames[static_cast<std::size_t>(kind)];
}

std::string_view version_switch(ToolKind kind) { return kind == ToolKind::Ffmpeg ? "-version" : "--version"; }

std::optional<std::uint32_t> leading_number(std::string_view text) {
  std::uint64_t value = 0;
  std::size_t digits = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > 0xFFFFFFFFull) return std::nullopt;
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

std::optional<ToolVersion> parse_version(std::string_view text) {
  text = ascii::trim(text);
  while (text.starts_with('v')) text.remove_prefix(1);
  std::vector<std::string_view> pieces;
  for (std::size_t start = 0;;) {
    const auto dot = text.find('.', start);
    pieces.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (pieces.size() < 2) return std::nullopt;
  const auto major = leading_number(pieces[0]);
  const auto minor = leading_number(pieces[1]);
  if (!major || !minor) return std::nullopt;
  std::uint32_t patch = 0;
  // "1.27.0-dev" leaves "0-dev" as its third piece, which reads as 0; a third piece that starts
  // with no digit also counts as 0.
  if (pieces.size() >= 3) patch = leading_number(pieces[2]).value_or(0);
  return ToolVersion{*major, *minor, patch};
}

bool gallery_dl_too_old(std::string_view version) {
  const auto parsed = parse_version(version);
  // The minimum is dereferenced unchecked, so kMinGalleryDl must stay a text that parses.
  return parsed && *parsed < *parse_version(kMinGalleryDl);
}

}  // namespace tools

namespace tools_update {
namespace {

std::vector<std::uint64_t> release_numbers(std::string_view text) {
  std::vector<std::uint64_t> out;
  for (std::size_t start = 0;;) {
    const auto dot = text.find('.', start);
    std::string_view piece = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (piece.starts_with('+')) piece.remove_prefix(1);
    bool ok = !piece.empty();
    std::uint64_t value = 0;
    for (const char c : piece) {
      if (c < '0' || c > '9') {
        ok = false;
        break;
      }
      const auto digit = static_cast<std::uint64_t>(c - '0');
      // Tested before the multiplication, since a wrapped value would pass for a small number.
      if (value > (UINT64_MAX - digit) / 10) {
        ok = false;
        break;
      }
      value = value * 10 + digit;
    }
    if (ok) out.push_back(value);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return out;
}

}  // namespace

// Vectors compare element by element: "1.27.0" gives {1, 27, 0} and "1.27.0-dev" gives {1, 27}, so
// the first is newer.
bool is_newer(std::string_view a, std::string_view b) { return release_numbers(a) > release_numbers(b); }

}  // namespace tools_update
