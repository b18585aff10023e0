#include "ui/icons/builtin_icon_set.h"

#include "ui/icons/embedded_pictures.h"

namespace themeicons {

std::vector<IconSetFile> builtin_set_files() {
  std::vector<IconSetFile> files;
  for (const icons::EmbeddedPicture& picture : icons::builtin_set_pictures()) {
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(picture.svg.begin(), picture.svg.end());
    files.push_back({std::string(picture.file_name), 16, std::move(bytes)});
  }
  return files;
}

std::vector<std::pair<std::string, IconSet>> builtin_icon_sets() {
  // One index shared by every name: the pictures are the same buffers.
  const IconSet set = index_icon_set(builtin_set_files(), true);
  std::vector<std::pair<std::string, IconSet>> out;
  for (std::string_view name : kBuiltinSetNames) out.emplace_back(std::string(name), set);
  out.emplace_back(std::string(kOwnSetName), set);
  return out;
}

}  // namespace themeicons
