#include "engine/files/naming.h"

#include "core/format_chars.h"
#include "core/lower_case.h"
#include "engine/files/internal/unicode.h"
#include "engine/files/state.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <system_error>

namespace naming {
namespace {

namespace fs = std::filesystem;

bool is_forbidden(char32_t cp) {
  switch (cp) {
    case '<': case '>': case ':': case '"': case '/': case '\\': case '|': case '?': case '*':
      return true;
    default:
      return cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F);
  }
}

std::size_t utf8_bytes(std::u32string_view s) {
  std::size_t n = 0;
  for (char32_t cp : s) n += unicode::utf8_length(cp);
  return n;
}

// Extension for cutting: from the last '.' (not the first character), at most 16 units.
std::size_t cut_extension_start(std::u32string_view name) {
  const auto dot = name.rfind(U'.');
  if (dot == std::u32string_view::npos || dot == 0) return name.size();
  if (unicode::utf16_length(name.substr(dot)) > kMaxExtensionUnits) return name.size();
  return dot;
}

std::u32string shorten(std::u32string_view name, std::uint64_t max_units, std::size_t max_bytes) {
  if (unicode::utf16_length(name) <= max_units && utf8_bytes(name) <= max_bytes) return std::u32string(name);
  const std::size_t ext_at = cut_extension_start(name);
  const std::u32string_view stem = name.substr(0, ext_at);
  const std::u32string_view ext = name.substr(ext_at);
  std::uint64_t units = unicode::utf16_length(ext);
  std::size_t bytes = utf8_bytes(ext);
  std::u32string out;
  for (char32_t cp : stem) {
    if (units + unicode::utf16_units(cp) > max_units || bytes + unicode::utf8_length(cp) > max_bytes) break;
    units += unicode::utf16_units(cp);
    bytes += unicode::utf8_length(cp);
    out += cp;
  }
  while (!out.empty() && (out.back() == U'.' || out.back() == U' ')) out.pop_back();
  out.append(ext);
  return out;
}

// The text without leading "./", "../" (or "\\") folders: they name no file, and kept as "._" or
// ".._" they would make it hidden.
std::u32string_view without_dot_folders(std::u32string_view text) {
  for (;;) {
    const std::size_t dots = std::min(text.find_first_not_of(U'.'), text.size());
    if (dots == 0 || dots == text.size() || (text[dots] != U'/' && text[dots] != U'\\')) return text;
    text.remove_prefix(dots + 1);
  }
}

bool is_device_name(std::u32string_view name) {
  if (name.empty() || name.front() == U'.') return false;
  std::u32string head(name.substr(0, std::min(name.find(U'.'), name.size())));
  for (char32_t& c : head) {
    if (c >= U'a' && c <= U'z') c = c - U'a' + U'A';
  }
  if (head == U"CON" || head == U"PRN" || head == U"AUX" || head == U"NUL" || head == U"CONIN$" || head == U"CONOUT$")
    return true;
  if (head.size() != 4 || (head.substr(0, 3) != U"COM" && head.substr(0, 3) != U"LPT")) return false;
  const char32_t last = head[3];
  return (last >= U'0' && last <= U'9') || last == U'\u00B9' || last == U'\u00B2' || last == U'\u00B3';
}

// Stem and extension for numbering: the extension runs from the last '.' unless that is the first
// character; any length.
std::pair<std::string, std::string> split_name(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {std::string(name), {}};
  return {std::string(name.substr(0, dot)), std::string(name.substr(dot))};
}

// "stem (n)": the stem is cut (between characters) only when the whole name would pass the byte
// limit or `max_units`.
std::string numbered_stem(std::string_view stem, std::string_view ext, std::uint64_t n,
                          std::uint64_t max_units = std::numeric_limits<std::uint64_t>::max()) {
  const std::string suffix = " (" + std::to_string(n) + ")";
  const std::uint64_t fixed_units = unicode::utf16_length(std::string_view(suffix)) + unicode::utf16_length(ext);
  const std::uint64_t stem_units = unicode::utf16_length(stem);
  if (stem.size() + suffix.size() + ext.size() <= kMaxNameBytes && stem_units + fixed_units <= max_units)
    return std::string(stem) + suffix;
  const std::size_t room = kMaxNameBytes > suffix.size() + ext.size() ? kMaxNameBytes - suffix.size() - ext.size() : 0;
  const std::uint64_t unit_room = max_units > fixed_units ? max_units - fixed_units : 0;
  std::size_t keep = 0;
  std::uint64_t units = 0;
  while (keep < stem.size()) {
    const std::size_t len = unicode::decode_at(stem, keep).length;
    const std::uint64_t more = unicode::utf16_length(stem.substr(keep, len));
    if (keep + len > room || units + more > unit_room) break;
    keep += len;
    units += more;
  }
  return std::string(stem.substr(0, keep)) + suffix;
}

// The units a name in `folder` may take: folder and name within kFolderAndNameUnits, as
// fit_name_to_folder cuts them, so that a numbered name still fits where the name did. No limit
// for a folder that leaves no room at all (its names are not cut either).
std::uint64_t name_room(const fs::path& folder) {
  const std::uint64_t folder_units = unicode::utf16_length(std::string_view(folder.native()));
  if (folder_units >= kFolderLimitUnits) return std::numeric_limits<std::uint64_t>::max();
  return std::min(kFolderAndNameUnits - folder_units, kMaxNameUnits);
}

bool has_entry(const fs::path& path) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(path, ec);
  return !ec && st.type() != fs::file_type::not_found && st.type() != fs::file_type::none;
}

std::string fitted(const fs::path& folder, std::string_view name) {
  if (auto f = fit_name_to_folder(folder, name)) return *f;
  return std::string(name);
}

// Lower-cased names of a folder's entries; nothing for a folder that can't be listed.
std::vector<std::string> list_lower(const fs::path& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return out;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    out.push_back(utf8::to_lower(it->path().filename().native()));
  }
  return out;
}

// The reserved set's key: components joined by '/', without empty or interior "." components.
std::string reserve_key(const fs::path& path) {
  const std::string& text = path.native();
  std::string key;
  if (!text.empty() && text.front() == '/') key = "/";
  std::size_t i = 0;
  bool first = true;
  while (i <= text.size()) {
    const std::size_t slash = std::min(text.find('/', i), text.size());
    const std::string_view part = std::string_view(text).substr(i, slash - i);
    if (!part.empty() && !(part == "." && !first)) {
      if (!key.empty() && key.back() != '/') key += '/';
      key += part;
      first = false;
    }
    i = slash + 1;
  }
  return key;
}

struct ReservedSet {
  std::mutex mu;
  std::unordered_set<std::string> paths;
};

ReservedSet& reserved() {
  static ReservedSet set;
  return set;
}

}  // namespace

std::string shorten_name(std::string_view name, std::uint64_t max_units) {
  return unicode::encode(shorten(unicode::decode_lossy(name), max_units, kMaxNameBytes));
}

bool is_device_name(std::string_view name) { return is_device_name(unicode::decode_lossy(name)); }

std::string sanitize_file_name(std::string_view text) {
  const std::u32string chars = unicode::decode_lossy(text);
  std::u32string shown;
  for (char32_t cp : chars) {
    if (!unicode_format::is_format_char(cp)) shown += cp;
  }
  std::u32string built;
  for (char32_t cp : without_dot_folders(unicode::trim(std::u32string_view(shown)))) built += is_forbidden(cp) ? U'_' : cp;
  std::u32string name(unicode::trim(std::u32string_view(built)));
  while (!name.empty() && (name.back() == U'.' || name.back() == U' ')) name.pop_back();
  // A name whose first dot only came to the front once invisible characters went would be a
  // hidden file nobody asked for: it gets the default stem.
  const std::u32string_view given = unicode::trim(std::u32string_view(chars));
  if (!name.empty() && name.front() == U'.' && (given.empty() || given.front() != U'.')) name.insert(0, U"download");
  name = shorten(name, kMaxNameUnits, kMaxNameBytes);
  if (name.empty()) return "download";
  if (is_device_name(std::u32string_view(name))) {
    // The guard is not cut again in units (231 may result), but the byte limit still holds.
    if (utf8_bytes(name) + 1 > kMaxNameBytes) name = shorten(name, kMaxNameUnits, kMaxNameBytes - 1);
    name.insert(name.begin(), U'_');
  }
  return unicode::encode(name);
}

std::optional<std::string> fit_name_to_folder(const fs::path& folder, std::string_view name) {
  const std::uint64_t folder_units = unicode::utf16_length(std::string_view(folder.native()));
  if (folder_units >= kFolderLimitUnits) return std::nullopt;
  return shorten_name(name, std::min(kFolderAndNameUnits - folder_units, kMaxNameUnits));
}

bool fits_path_limit(const fs::path& path) {
  if (path.empty()) return true;
  constexpr std::uint64_t kSuffixUnits = 10;  // ".vorq.part"
  if (unicode::utf16_length(std::string_view(path.native())) + kSuffixUnits >= kPathLimitUnits) return false;
  return path.filename().native().size() <= kMaxNameBytes;
}

bool is_taken(const fs::path& path) {
  return has_entry(path) || has_entry(state::part_file_path(path)) || has_entry(state::state_file_path(path)) ||
         is_name_reserved(path);
}

fs::path free_name_in(const fs::path& folder, std::string_view name, const PathTest& held) {
  const auto free = [&](const fs::path& candidate) { return !is_taken(candidate) && !(held && held(candidate)); };
  fs::path candidate = folder / name;
  if (free(candidate)) return candidate;
  const auto [stem, ext] = split_name(name);
  const std::uint64_t room = std::max<std::uint64_t>(name_room(folder), unicode::utf16_length(name));
  for (std::uint64_t n = 1;; ++n) {
    candidate = folder / (numbered_stem(stem, ext, n, room) + ext);
    if (free(candidate)) return candidate;
  }
}

NameGuard reserve_free_name(const fs::path& folder, std::string_view name, const PathTest& held) {
  for (;;) {
    // Another thread may reserve the name between the look-up and the reservation: then the
    // next free one.
    if (auto guard = reserve_name(target_path(folder, name, held))) return std::move(*guard);
  }
}

fs::path target_path(const fs::path& folder, std::string_view name, const PathTest& held) {
  return free_name_in(folder, fitted(folder, name), held);
}

fs::path free_name_by_listing(const fs::path& folder, std::string_view name, const StemTest& test) {
  const auto [stem, ext] = split_name(fitted(folder, name));
  const std::vector<std::string> listed = list_lower(folder);
  auto usable = [&](const std::string& candidate) {
    const std::string lower = utf8::to_lower(candidate);
    const std::string dotted = lower + ".";
    for (const auto& entry : listed) {
      if (entry == lower || entry.starts_with(dotted)) return false;
    }
    if (is_name_reserved(folder / (candidate + ext))) return false;
    return !test || test(candidate);
  };
  const std::uint64_t room = std::max<std::uint64_t>(name_room(folder), unicode::utf16_length(stem + ext));
  std::string chosen = stem;
  for (std::uint64_t n = 1; !usable(chosen); ++n) chosen = numbered_stem(stem, ext, n, room);
  return folder / (chosen + ext);
}

NameBatch::NameBatch(fs::path folder_, const std::vector<std::string>& texts) : folder(std::move(folder_)) {
  for (const auto& entry : list_lower(folder)) {
    for (std::size_t dot = entry.find('.'); dot != std::string::npos; dot = entry.find('.', dot + 1)) {
      taken.insert(entry.substr(0, dot));
    }
    taken.insert(entry);
  }
  for (const auto& t : texts) taken.insert(t);
}

fs::path batch_free_name(NameBatch& batch, std::string_view name) {
  const auto [stem, ext] = split_name(fitted(batch.folder, name));
  auto usable = [&](const std::string& candidate) {
    return !batch.taken.contains(utf8::to_lower(candidate)) && !is_name_reserved(batch.folder / (candidate + ext));
  };
  const std::uint64_t room = std::max<std::uint64_t>(name_room(batch.folder), unicode::utf16_length(stem + ext));
  std::string chosen = stem;
  for (std::uint64_t n = 1; !usable(chosen); ++n) chosen = numbered_stem(stem, ext, n, room);
  batch.taken.insert(utf8::to_lower(chosen));
  return batch.folder / (chosen + ext);
}

NameGuard::NameGuard(fs::path path) : path_(std::move(path)) {}

NameGuard::NameGuard(NameGuard&& other) noexcept : path_(std::move(other.path_)), owns_(other.owns_) {
  other.owns_ = false;
}

NameGuard& NameGuard::operator=(NameGuard&& other) noexcept {
  if (this != &other) {
    if (owns_) release_name(path_);
    path_ = std::move(other.path_);
    owns_ = other.owns_;
    other.owns_ = false;
  }
  return *this;
}

NameGuard::~NameGuard() {
  if (owns_) release_name(path_);
}

bool is_name_reserved(const fs::path& path) {
  ReservedSet& set = reserved();
  std::lock_guard lock(set.mu);
  if (set.paths.empty()) return false;
  return set.paths.contains(reserve_key(path));
}

std::optional<NameGuard> reserve_name(const fs::path& path) {
  {
    ReservedSet& set = reserved();
    std::lock_guard lock(set.mu);
    if (!set.paths.insert(reserve_key(path)).second) return std::nullopt;
  }
  return NameGuard(path);
}

void release_name(const fs::path& path) {
  ReservedSet& set = reserved();
  std::lock_guard lock(set.mu);
  set.paths.erase(reserve_key(path));
}

}  // namespace naming
