/*
 * Finds the desktop's wheel setting and turns it into lines per notch. The file path comes from
 * the environment, up to 256 KiB of the file is read, and the text is scanned for the one key in
 * its group. Every failure on the way ends as nullopt, which becomes the default only in the last
 * conversion. Nothing is cached between calls.
 */
#include "ui/controls/wheel_lines.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <string>

namespace winui {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::filesystem::path kdeglobals_path() {
  // An unset, empty or relative value does not count, and the search moves on to HOME under the
  // same test. With neither usable the path is empty, which the reader takes as no answer.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') {
    return std::filesystem::path(config) / "kdeglobals";
  }
  if (const char* home = std::getenv("HOME"); home && *home == '/') {
    return std::filesystem::path(home) / ".config" / "kdeglobals";
  }
  return {};
}

}  // namespace

std::optional<std::uint32_t> parse_wheel_scroll_lines(std::string_view text) {
  // An INI text: "[Group]" lines open groups; "key=value" lines inside them; '#' starts a comment.
  bool in_kde = false;
  std::optional<std::uint32_t> found;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // The whole trimmed line has to match, so a nested group such as "[KDE][Sub]" closes the
      // group again.
      in_kde = line == "[KDE]";
      continue;
    }
    const std::size_t eq = line.find('=');
    if (!in_kde || eq == std::string_view::npos || trim(line.substr(0, eq)) != "WheelScrollLines") continue;
    const std::string_view value = trim(line.substr(eq + 1));
    std::uint32_t n = 0;
    // For an unsigned target a minus sign is an error, as are an empty value and 4294967296 (out
    // of range). "3.5" parses as 3 but leaves `at` on the point, so the end check below rejects
    // it.
    const auto [at, error] = std::from_chars(value.data(), value.data() + value.size(), n);
    // The last entry of a key wins, as the desktop reads it; a bad one counts as none.
    found = (error == std::errc{} && at == value.data() + value.size() && n > 0) ? std::optional(n) : std::nullopt;
  }
  return found;
}

float lines_per_notch(std::optional<std::uint32_t> answer, float page) {
  if (!answer) return kDefaultWheelLines;
  if (*answer == kWheelPageScroll) return page;
  return static_cast<float>(*answer);
}

std::optional<std::uint32_t> desktop_wheel_lines(const std::filesystem::path& kdeglobals) {
  if (kdeglobals.empty()) return std::nullopt;
  std::ifstream in(kdeglobals, std::ios::binary);
  if (!in) return std::nullopt;
  // A configuration file is small; a larger one is not the desktop's.
  std::string text;
  text.resize(256 * 1024);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return parse_wheel_scroll_lines(text);
}

std::optional<std::uint32_t> desktop_wheel_lines() { return desktop_wheel_lines(kdeglobals_path()); }

}  // namespace winui
