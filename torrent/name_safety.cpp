/*
 * Checks the names a torrent brings, first each path component, then the list as a whole.
 * find_unsafe_file joins a file's components, puts them through unsafe_name_reason one by one and
 * then looks the joined path up among those already seen. The reasons are views of constants, so a
 * caller may keep them without a copy.
 */
#include "torrent/name_safety.h"
#include "core/utf8.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <unordered_set>

namespace torrent {
namespace {

constexpr std::string_view kEmptyName = "an empty, `.` or `..` name";
constexpr std::string_view kSeparator = "a separator or control character in a name";
constexpr std::string_view kReserved = "a character Windows doesn't allow in a name";
constexpr std::string_view kTrailing = "a name ending with a dot or a space";
constexpr std::string_view kDevice = "a Windows device name (CON, NUL, COM1\u2026)";
constexpr std::string_view kNoName = "a file without a name";
constexpr std::string_view kSameName = "two files with the same name";
constexpr std::string_view kCaseName = "two files whose names differ only by letter case";
constexpr std::string_view kNotText = "a name that isn't valid UTF-8 text";
constexpr std::string_view kTooLong = "a name longer than 255 bytes";

// The longest name a Linux file system takes for one path component, in bytes.
constexpr std::size_t kMaxNameBytes = 255;

// The code points of a UTF-8 text; a broken sequence counts as U+FFFD.
std::u32string code_points(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  const icu::UnicodeString wide = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  for (int32_t i = 0; i < wide.length();) {
    const UChar32 c = wide.char32At(i);
    out.push_back(static_cast<char32_t>(c));
    // A code point above U+FFFF takes two UTF-16 units, so the step is 1 or 2.
    i += U16_LENGTH(c);
  }
  return out;
}

// Expects the part of a name before its first dot. Trailing white space is cut and ASCII letters
// are raised first, so `nul .txt` comes in as `nul ` and matches NUL.
bool is_device_name(std::u32string stem) {
  while (!stem.empty() && u_isUWhiteSpace(static_cast<UChar32>(stem.back()))) stem.pop_back();
  for (auto& c : stem) {
    if (c >= U'a' && c <= U'z') c = c - U'a' + U'A';
  }
  for (const std::u32string_view name : {U"CON", U"PRN", U"AUX", U"NUL", U"CONIN$", U"CONOUT$"}) {
    if (stem == name) return true;
  }
  // What remains are the numbered ports: COM or LPT and one digit, with the superscripts 1, 2 and
  // 3 counted as digits. COM1 matches; COM10 has five characters and doesn't.
  if (stem.size() != 4) return false;
  const std::u32string_view head(stem.data(), 3);
  if (head != U"COM" && head != U"LPT") return false;
  const char32_t digit = stem[3];
  return (digit >= U'0' && digit <= U'9') || digit == U'\u00B9' || digit == U'\u00B2' || digit == U'\u00B3';
}

// The path as text for a message: a broken sequence shows as U+FFFD.
std::string shown_text(std::string_view text) {
  const icu::UnicodeString wide = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  std::string out;
  wide.toUTF8String(out);
  return out;
}

std::string lower_case(std::string_view text) {
  icu::UnicodeString wide = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  wide.toLower(icu::Locale::getRoot());
  std::string out;
  wide.toUTF8String(out);
  return out;
}

}  // namespace

std::optional<std::string_view> unsafe_name_reason(std::string_view component, bool windows_rules) {
  if (component.empty() || component == "." || component == "..") return kEmptyName;
  // A name the engine cannot take as it stands would be renamed or fail at the first write.
  if (!utf8::valid(component)) return kNotText;
  // Counted in bytes, not characters: 128 two-byte letters make 256 and are refused.
  if (component.size() > kMaxNameBytes) return kTooLong;
  const std::u32string chars = code_points(component);
  for (const char32_t c : chars) {
    if (c == U'/' || c == U'\\' || c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return kSeparator;
  }
  if (!windows_rules) return std::nullopt;
  for (const char32_t c : chars) {
    if (std::u32string_view(U":<>\"|?*").find(c) != std::u32string_view::npos) return kReserved;
  }
  // back() needs a character to look at; an empty component has already returned at the top.
  if (chars.back() == U' ' || chars.back() == U'.') return kTrailing;
  const auto dot = chars.find(U'.');
  // For a name without a dot find gives npos, and substr then takes the whole name.
  if (is_device_name(chars.substr(0, dot))) return kDevice;
  return std::nullopt;
}

std::optional<std::pair<std::string, std::string_view>> find_unsafe_file(const std::vector<NamedFile>& files,
                                                                         bool windows_rules, bool ignore_case) {
  std::unordered_set<std::string> keys;
  for (const auto& file : files) {
    if (file.padding) continue;
    std::string path;
    for (const auto& part : file.components) {
      // The second test adds the slash after an empty first component too, so an empty part
      // followed by `a` is shown as `/a`, not `a`.
      if (!path.empty() || &part != &file.components.front()) path += '/';
      path += part;
    }
    if (file.components.empty()) return std::pair{std::move(path), kNoName};
    for (const auto& part : file.components) {
      if (const auto reason = unsafe_name_reason(part, windows_rules)) return std::pair{shown_text(path), *reason};
    }
    // The set gets a copy of the path in either case, so path is still whole for the message. Its
    // components have all passed by now, so it is valid UTF-8 and doesn't need shown_text.
    if (!keys.insert(ignore_case ? lower_case(path) : path).second) {
      return std::pair{std::move(path), ignore_case ? kCaseName : kSameName};
    }
  }
  return std::nullopt;
}

}  // namespace torrent
