#pragma once
// The check of every file name a torrent would create, made once before the torrent is taken:
// each part must be safe to write (also by Windows rules, since names travel between systems), no
// file may be without a name and no two files may end up with the same name.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torrent_names {

struct FileEntry {
  std::vector<std::string> path;  // the name parts as bytes (several-file torrents)
  std::string attributes;         // "p" marks a padding file
};

struct NameMetadata {
  std::vector<FileEntry> files;
  bool several_files = true;        // false: the torrent's name is the one file's name
  std::optional<std::string> name;  // bytes
  std::string encoding = "UTF-8";   // the torrent's text encoding (an ICU converter name)
};

struct UnsafeName {
  std::string path;  // the offending file's parts joined with "/"
  std::string why;   // fixed English reason
  bool operator==(const UnsafeName&) const = default;
};

[[nodiscard]] std::expected<void, UnsafeName> check_file_names(const NameMetadata& metadata, bool windows_rules,
                                                               bool ignore_case);

// "this torrent has a file name that isn't safe to write here: {path} ({why})"
[[nodiscard]] std::string describe(const UnsafeName& unsafe);

}  // namespace torrent_names
