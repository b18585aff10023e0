/*
 * Splits an entry's name into plain parts, refusing the whole name at the first bad one, and finds
 * unused names by counting upwards. check_entry_path works on text only and never asks the disk.
 * free_name and free_name_at both try the candidates of numbered_name until lstat or fstatat finds
 * none there.
 */
#include "extract/entry_path.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "engine/files/naming.h"

namespace extract::safe {

std::expected<std::vector<std::string>, std::string_view> check_entry_path(std::string_view name,
                                                                           std::uint64_t max_depth, bool exact) {
  if (!name.empty() && (name.front() == '/' || name.front() == '\\')) return std::unexpected("absolute path");
  std::vector<std::string> parts;
  std::size_t start = 0;
  // With start equal to the size the last part is empty and is dropped below, so "a//b/" and
  // "a/./b" both give "a", "b".
  while (start <= name.size()) {
    const std::size_t end = name.find_first_of("/\\", start);
    const std::string_view part = name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // Refused wherever it stands, even in "a/../b", which would stay inside; nothing is resolved
    // here.
    if (part == "..") return std::unexpected("goes outside the folder");
    if (!exact && part.find(':') != std::string_view::npos) return std::unexpected("drive or stream name");
    if (!part.empty() && part != ".") {
      // Safe for other systems' disks, and within the 255 bytes a Linux name may have.
      parts.push_back(exact ? std::string(part)
                            : naming::shorten_name(naming::sanitize_file_name(part), naming::kMaxNameUnits));
      // Only kept parts count: with max_depth 64 the 64th part passes and the 65th is refused.
      if (parts.size() > max_depth) return std::unexpected("folders too deep");
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (parts.empty()) return std::unexpected("empty name");
  // Checks the parts as they will be used, after any renaming. With `exact` they are still raw,
  // and a zero byte would cut the name short in a system call.
  for (const std::string& part : parts) {
    if (part.empty() || part == "." || part == ".." || part.find('/') != std::string::npos ||
        part.find('\0') != std::string::npos) {
      return std::unexpected("not a plain path");
    }
  }
  return parts;
}

std::string numbered_name(std::string_view name, std::uint64_t n) {
  const std::size_t dot = name.rfind('.');
  // Only the last dot counts: "a.tar.gz" with n = 1 becomes "a.tar (1).gz".
  const bool has_extension = dot != std::string_view::npos && dot != 0;
  const std::string_view stem = has_extension ? name.substr(0, dot) : name;
  const std::string_view extension = has_extension ? name.substr(dot) : std::string_view();
  return std::string(stem) + " (" + std::to_string(n) + ")" + std::string(extension);
}

std::filesystem::path free_name(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  for (std::uint64_t n = 1;; ++n) {
    std::filesystem::path candidate = path.parent_path() / numbered_name(name, n);
    struct stat st {};
    // lstat also finds a link whose target is gone, so such a name counts as taken.
    if (::lstat(candidate.c_str(), &st) != 0) return candidate;
  }
}

std::string free_name_at(int dir_fd, std::string_view name) {
  for (std::uint64_t n = 1;; ++n) {
    std::string candidate = numbered_name(name, n);
    struct stat st {};
    if (::fstatat(dir_fd, candidate.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return candidate;
  }
}

}  // namespace extract::safe
