#pragma once
// The key of a file-type icon: a folder, an open folder, or a file with its extension (1 to 16
// bytes after the name's last dot, A to Z lowered) or none.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

namespace fileicons {

struct FileName {
  std::string_view name;  // a file name or a whole path
};
struct FolderRequest {};
struct OpenFolderRequest {};
using FileIconRequest = std::variant<FileName, FolderRequest, OpenFolderRequest>;

struct FileKind {
  enum class Variant : std::uint8_t { folder, folder_open, file } variant = Variant::file;
  std::optional<std::string> extension;

  bool operator==(const FileKind&) const = default;
  bool operator<(const FileKind& o) const {
    return std::tie(variant, extension) < std::tie(o.variant, o.extension);
  }
  // Distinct for every kind: "folder", "folder-open", "file", "file.pdf".
  [[nodiscard]] std::string text() const;
};

// Only the part after the last '/' or '\' counts; a dot that starts it or ends it is no extension.
[[nodiscard]] FileKind file_kind(const FileIconRequest& request);

}  // namespace fileicons
