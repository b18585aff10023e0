/*
 * Recognises archive parts by name, finds the numbered files of a split set and serves them as one
 * seekable stream. open_volumes takes its paths from volume_paths, opens them in part order and
 * hands the descriptors to a MultiVolume. That object maps one overall position onto a part and an
 * offset within it at each read, so seeking touches no file.
 */
#include "extract/volumes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "core/lower_case.h"
#include "extract/internal/name_text.h"

namespace extract::volumes {
namespace {

namespace fs = std::filesystem;

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Expects digits only. The limit is tested after each digit, so the 64-bit value can't wrap
// however long the text is; 4294967295 still passes, 4294967296 gives nothing.
std::optional<std::uint32_t> digits_value(std::string_view text) {
  std::uint64_t value = 0;
  for (const char c : text) {
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The original name less what follows `at` in its lower-cased form.
std::string base_before(std::string_view name, std::string_view lower, std::size_t at) {
  // Lower-casing can change the byte length of a character, so an offset into `lower` may not fit
  // `name`. The tail is therefore counted in characters and dropped from the end.
  return detail::drop_last_chars(name, detail::count_chars(lower.substr(at)));
}

}  // namespace

std::optional<Volume> parse_volume_name(std::string_view name) {
  const std::string lower = utf8::to_lower(name);
  const std::string_view l = lower;
  if (ends_with(l, ".rar")) {
    const std::string_view stem = l.substr(0, l.size() - 4);
    const std::size_t part = stem.rfind(".part");
    // "Film.part02.rar" gives base "Film" and number 2. Without digits after ".part", as in
    // "film.partx.rar", the name falls through to old_rar with base "film.partx" and number 1.
    if (part != std::string_view::npos && all_digits(stem.substr(part + 5))) {
      const auto number = digits_value(stem.substr(part + 5));
      if (!number) return std::nullopt;
      return Volume{base_before(name, l, part), *number, VolumeStyle::rar_parts};
    }
    return Volume{base_before(name, l, l.size() - 4), 1, VolumeStyle::old_rar};
  }
  const std::size_t r = l.rfind(".r");
  // Exactly two digits must follow, so digits_value can't fail here. "a.r00" is part 2 and "a.r99"
  // part 101, since "a.rar" is part 1.
  if (r != std::string_view::npos && l.size() - r == 4 && all_digits(l.substr(r + 2))) {
    return Volume{base_before(name, l, r), *digits_value(l.substr(r + 2)) + 2, VolumeStyle::old_rar};
  }
  for (const std::string_view marker : {std::string_view(".7z."), std::string_view(".zip.")}) {
    const std::size_t at = l.rfind(marker);
    if (at != std::string_view::npos && l.size() - at - marker.size() == 3 &&
        all_digits(l.substr(at + marker.size()))) {
      return Volume{base_before(name, l, at), *digits_value(l.substr(at + marker.size())), VolumeStyle::split};
    }
  }
  return std::nullopt;
}

bool same_set(const Volume& a, const Volume& b) {
  return a.style == b.style && utf8::to_lower(a.base) == utf8::to_lower(b.base);
}

std::vector<fs::path> volume_paths(const fs::path& first) {
  const std::string name = first.filename().string();
  if (name.size() < 3) return {first};
  // The last three characters are taken to be the part number and are replaced: "a.7z.001" becomes
  // "a.7z.002".
  const std::string stem = name.substr(0, name.size() - 3);
  const auto part_path = [&](unsigned n) {
    std::string digits = std::to_string(n);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return first.parent_path() / (stem + digits);
  };
  unsigned highest = 1;
  for (;;) {
    bool found = false;
    // Eleven numbers are probed past the last part found, which bridges ten absent ones: after
    // part 2, numbers 3 to 13 are tried, and finding 13 restarts the search from there.
    for (unsigned n = highest + 1; n <= highest + 11 && n <= 999; ++n) {
      struct stat st {};
      if (::stat(part_path(n).c_str(), &st) == 0) {
        highest = n;
        found = true;
        break;
      }
    }
    if (!found) break;
  }
  std::vector<fs::path> paths{first};
  for (unsigned n = 2; n <= highest; ++n) paths.push_back(part_path(n));
  return paths;
}

MultiVolume::MultiVolume(std::vector<Part> parts) : parts_(std::move(parts)) {
  for (const Part& part : parts_) total_ += part.size;
}

Result<std::size_t> MultiVolume::read(char* buffer, std::size_t size) {
  std::uint64_t start = 0;
  for (const Part& part : parts_) {
    // With parts of 100 and 50 bytes, position 120 falls in the second part at offset 20, leaving
    // at most 30 bytes to read. An empty part never matches and is passed over.
    if (position_ >= start && position_ < start + part.size) {
      const std::uint64_t offset = position_ - start;
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size, part.size - offset));
      ssize_t n = 0;
      do {
        n = ::pread(part.fd.get(), buffer, want, static_cast<off_t>(offset));
      } while (n < 0 && errno == EINTR);
      if (n < 0) return std::unexpected(io_errno(errno, "reading a part of the archive"));
      position_ += static_cast<std::uint64_t>(n);
      return static_cast<std::size_t>(n);
    }
    start += part.size;
  }
  return 0;
}

std::optional<std::uint64_t> MultiVolume::seek(std::int64_t offset, int whence) {
  std::int64_t base = 0;
  if (whence == SEEK_CUR) base = static_cast<std::int64_t>(position_);
  if (whence == SEEK_END) base = static_cast<std::int64_t>(total_);
  const std::int64_t target = base + offset;
  if (target < 0) return std::nullopt;
  // A target beyond the end is accepted; read then finds no matching part and returns 0.
  position_ = static_cast<std::uint64_t>(target);
  return position_;
}

Result<MultiVolume> open_volumes(const fs::path& first) {
  std::vector<MultiVolume::Part> parts;
  std::uint32_t number = 0;
  for (const fs::path& path : volume_paths(first)) {
    // The paths run from part 1 without gaps in the list, so this count is also the part's number.
    ++number;
    posix::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
      if (errno == ENOENT) return std::unexpected(missing_volume(number));
      return std::unexpected(io_errno(errno, "opening " + path.string()));
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return std::unexpected(io_errno(errno, "reading the size of " + path.string()));
    parts.push_back({std::move(fd), static_cast<std::uint64_t>(st.st_size)});
  }
  return MultiVolume(std::move(parts));
}

}  // namespace extract::volumes
