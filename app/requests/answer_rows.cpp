#include "app/requests/answer_rows.h"

#include <filesystem>

namespace app {

std::string_view parent_folder(const std::string& target, std::string& made) {
  // A plain text: no doubled slash, no slash at its end, no "." or ".." for a name, which the
  // path's own parsing keeps or drops in its own ways.
  const std::size_t slash = target.rfind('/');
  const bool plain = !target.empty() && target.back() != '/' && target.find("//") == std::string::npos &&
                     target.find("/.") == std::string::npos && !target.starts_with('.');
  if (plain) {
    if (slash == std::string::npos) return {};
    if (slash == 0) return std::string_view(target).substr(0, 1);
    return std::string_view(target).substr(0, slash);
  }
  made = std::filesystem::path(target).parent_path().string();
  return made;
}

}  // namespace app
