/*
 * Checks the names in a torrent's metadata and stops at the first one it refuses. For each file
 * the raw name parts are decoded to UTF-8, tested one by one, then joined into a path that is
 * compared with those of the files before it. The set of paths seen lives for one call, so nothing
 * is shared between checks. A refusal carries the path and a fixed reason, which `describe` puts
 * into one sentence.
 */
#include "store/torrent_names.h"

#include "core/lower_case.h"
#include "core/utf8.h"
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <memory>
#include <set>

#include "engine/files/naming.h"
#include "store/internal/stored_text.h"
#include "store/internal/unicode.h"

namespace torrent_names {
namespace {

constexpr std::string_view kNoName = "a file without a name";
constexpr std::string_view kUndecodable = "a name that isn't valid text in the torrent's encoding";
constexpr std::size_t kMaxPartBytes = 255;

// Strict decoding to UTF-8: a leading byte-order mark picks UTF-8, UTF-16LE or UTF-16BE and is
// dropped; otherwise `encoding` is used. Nothing for bytes that don't decode.
std::optional<std::string> decode(std::string_view bytes, const std::string& encoding) {
  std::string converter = encoding;
  // The mark wins over the torrent's declared encoding and must be removed here, or it would
  // become part of the name.
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    bytes.remove_prefix(3);
    converter = "UTF-8";
  } else if (bytes.starts_with("\xFF\xFE")) {
    bytes.remove_prefix(2);
    converter = "UTF-16LE";
  } else if (bytes.starts_with("\xFE\xFF")) {
    bytes.remove_prefix(2);
    converter = "UTF-16BE";
  }
  // UTF-8 needs no converter: valid bytes are returned unchanged. An empty encoding name is
  // treated the same way.
  if (converter == "UTF-8" || converter.empty()) {
    if (!utf8::valid(bytes)) return std::nullopt;
    return std::string(bytes);
  }
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, void (*)(UConverter*)> cnv(ucnv_open(converter.c_str(), &status), ucnv_close);
  if (U_FAILURE(status)) return std::nullopt;
  // By default ICU replaces malformed bytes with a substitute character and reports success; the
  // stop callback turns them into an error, which keeps the decoding strict.
  ucnv_setToUCallBack(cnv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  if (U_FAILURE(status)) return std::nullopt;
  icu::UnicodeString text(bytes.data(), static_cast<std::int32_t>(bytes.size()), cnv.get(), status);
  if (U_FAILURE(status)) return std::nullopt;
  std::string out;
  text.toUTF8String(out);
  return out;
}

std::string join(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) {
    if (!out.empty()) out += '/';
    out += p;
  }
  return out;
}

// The reason a single name part is unsafe, or nothing. Parts over 255 UTF-8 bytes are refused too.
// Kept to this file: the torrent module has a function of the same name with its own rules.
std::optional<std::string_view> unsafe_name_reason(std::string_view part, bool windows_rules) {
  if (part.empty() || part == "." || part == "..") return "an empty, `.` or `..` name";
  for (const char ch : part) {
    // Where `char` is signed, bytes of non-ASCII UTF-8 letters are negative and would pass for
    // control characters below 0x20 without this cast.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return "a separator or control character in a name";
  }
  // The limit counts bytes, not letters: 128 times `ä` is 256 bytes and is refused.
  if (part.size() > kMaxPartBytes) return "a name longer than 255 bytes";
  if (windows_rules) {
    if (part.find_first_of("<>:\"|?*") != std::string_view::npos) return "a character Windows doesn't allow in a name";
    // `back()` needs a non-empty part, which the first test of the function ensures.
    if (part.back() == '.' || part.back() == ' ') return "a name ending with a dot or a space";
    if (naming::is_device_name(part)) return "a Windows device name (CON, NUL, COM1…)";
  }
  return std::nullopt;
}

}  // namespace

std::expected<void, UnsafeName> check_file_names(const NameMetadata& metadata, bool windows_rules, bool ignore_case) {
  std::set<std::string> keys;
  for (const FileEntry& file : metadata.files) {
    // A `p` anywhere in the attributes skips the entry before decoding, so it can't clash with
    // another file's name either.
    if (file.attributes.find('p') != std::string::npos) continue;  // padding file
    std::vector<std::string> raw;
    if (metadata.several_files) {
      raw = file.path;
    } else {
      // A missing torrent name gets this fixed one, which then passes through the same decoding
      // and checks.
      raw.push_back(metadata.name.value_or("torrent-content"));
    }
    std::vector<std::string> parts;
    for (const std::string& bytes : raw) {
      auto text = decode(bytes, metadata.encoding);
      if (!text) {
        // Checking only the parts before it would let an unchecked name reach the disk.
        parts.push_back(store::detail::valid_text(bytes));
        return std::unexpected(UnsafeName{join(parts), std::string(kUndecodable)});
      }
      parts.push_back(std::move(*text));
    }
    const std::string path = join(parts);
    // An empty part list would run through the loop below without a single test, so it is refused
    // here.
    if (parts.empty()) return std::unexpected(UnsafeName{path, std::string(kNoName)});
    for (const std::string& part : parts) {
      if (auto why = unsafe_name_reason(part, windows_rules)) return std::unexpected(UnsafeName{path, std::string(*why)});
    }
    // By now no part holds a slash, so equal joined paths mean equal parts. With `ignore_case`,
    // `Docs/A.txt` and `docs/a.txt` share one key.
    const std::string key = ignore_case ? utf8::to_lower(path) : path;
    if (!keys.insert(key).second) {
      return std::unexpected(UnsafeName{
          path, ignore_case ? "two files whose names differ only by letter case" : "two files with the same name"});
    }
  }
  return {};
}

std::string describe(const UnsafeName& unsafe) {
  return "this torrent has a file name that isn't safe to write here: " + unsafe.path + " (" + unsafe.why + ")";
}

}  // namespace torrent_names
