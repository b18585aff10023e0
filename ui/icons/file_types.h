#pragma once
// What kind of file a name is, from the desktop's MIME database (shared-mime-info through GIO's
// content types), and the icon names the desktop's icon themes know it by.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/icons/file_kind.h"

namespace fileicons {

// The MIME type of a kind, guessed from its name alone ("application/pdf"; "inode/directory" for
// folders; the database's unknown type for a file without a known extension). Any thread.
[[nodiscard]] std::string content_type(const FileKind& kind);
// The icon theme names for the kind, the most particular first ("application-pdf", then its
// generic "x-office-document"); "folder-open" before "folder" for an open folder. Any thread.
[[nodiscard]] std::vector<std::string> icon_names(const FileKind& kind);
// The generic icon name of the kind's type ("x-office-document", "package-x-generic",
// "text-x-generic" when the type names none). Any thread.
[[nodiscard]] std::string generic_icon_name(const FileKind& kind);

}  // namespace fileicons

namespace themeicons {

// The catalogue id for a file-type icon name: "pdf" and "torrent" extensions first, then the
// generic names ("folder" -> "cat-folder", "package-x-generic" -> "ft-archive" ...), else
// "ft-generic".
[[nodiscard]] std::string_view file_type_icon_id(std::string_view icon_name, const std::optional<std::string>& extension);
// The id for a kind: the first of its icon names (most particular first) that names one.
[[nodiscard]] std::string_view file_kind_icon_id(const fileicons::FileKind& kind);

}  // namespace themeicons
