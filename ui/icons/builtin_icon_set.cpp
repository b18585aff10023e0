/*
 * Gathers the pictures compiled into the program into source lists, copies their bytes into shared
 * buffers and indexes each list as an icon set. The sets the themes may name come first, in the
 * order of their name table, and our own drawings are added last under their own name.
 */
#include "ui/icons/builtin_icon_set.h"

#include "ui/icons/embedded_pictures.h"

namespace themeicons {
namespace {

Bytes copy_bytes(std::span<const std::uint8_t> bytes) {
  return std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
}

}  // namespace

bool builtin_set_all_tintable(std::string_view set_name) { return set_name == "metro"; }

std::vector<IconSetFile> builtin_set_files(std::string_view set_name) {
  std::vector<IconSetFile> files;
  for (const icons::EmbeddedSetPicture& picture : icons::icon_set_pictures()) {
    // A name that matches no picture leaves the list empty.
    if (picture.set == set_name) files.push_back({std::string(picture.file_name), picture.size, copy_bytes(picture.bytes)});
  }
  return files;
}

std::vector<IconSetFile> own_set_files() {
  std::vector<IconSetFile> files;
  for (const icons::EmbeddedPicture& picture : icons::builtin_set_pictures()) {
    // The drawing is held as text, so its characters are viewed as bytes for the copy.
    const auto* first = reinterpret_cast<const std::uint8_t*>(picture.svg.data());
    files.push_back({std::string(picture.file_name), 16, copy_bytes({first, picture.svg.size()})});
  }
  return files;
}

std::vector<std::pair<std::string, IconSet>> builtin_icon_sets() {
  std::vector<std::pair<std::string, IconSet>> out;
  for (std::string_view name : kBuiltinSetNames) {
    out.emplace_back(std::string(name), index_icon_set(builtin_set_files(name), builtin_set_all_tintable(name)));
  }
  out.emplace_back(std::string(kOwnSetName), index_icon_set(own_set_files(), true));
  return out;
}

}  // namespace themeicons
