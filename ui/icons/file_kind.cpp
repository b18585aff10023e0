/*
 * Reduces a request to the small key icons are looked up by, so names with the same extension
 * share one key.
 */
#include "ui/icons/file_kind.h"

namespace fileicons {

std::string FileKind::text() const {
  switch (variant) {
    case Variant::folder: return "folder";
    case Variant::folder_open: return "folder-open";
    case Variant::file: break;
  }
  return extension ? "file." + *extension : "file";
}

FileKind file_kind(const FileIconRequest& request) {
  if (std::holds_alternative<FolderRequest>(request)) return {FileKind::Variant::folder, std::nullopt};
  if (std::holds_alternative<OpenFolderRequest>(request)) return {FileKind::Variant::folder_open, std::nullopt};
  std::string_view name = std::get<FileName>(request).name;
  if (const auto slash = name.find_last_of("/\\"); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  const auto dot = name.rfind('.');
  // "README", ".profile" and "name." have no extension, while "a.tar.gz" has "gz".
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return {};
  const std::string_view ext = name.substr(dot + 1);
  // A longer ending counts as none.
  if (ext.size() > 16) return {};
  std::string lower(ext);
  for (char& c : lower) {
    // Only ASCII letters change, so the key does not depend on the locale and other UTF-8 bytes
    // stay intact.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return {FileKind::Variant::file, std::move(lower)};
}

}  // namespace fileicons
