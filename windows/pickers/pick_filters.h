#pragma once
// The file types each kind of "open a file" picker offers, and the import picker's test for the
// program's own list format. The windows pass the translated names. Pure.

#include <filesystem>
#include <string_view>
#include <vector>

#include "windows/pickers/pick_request.h"

namespace winui {

enum class FileKind : std::uint8_t {
  Torrent,     // "torrent"
  Theme,       // "toml", "json", "yaml", "yml", then all files
  ImportList,  // "txt", "htm", "html", "csv", then all files
  Sound,       // "wav"
  Any,         // no filter
};

// The filters of `kind`: one named `name` with the kind's extensions, and for the kinds that
// offer it a second named `all_files_name` for every file.
[[nodiscard]] std::vector<FileFilter> filters_for(FileKind kind, std::string_view name, std::string_view all_files_name);

// Whether a chosen list file has the extension "vu2", in any letter case.
[[nodiscard]] bool is_vu2_list(const std::filesystem::path& chosen);

}  // namespace winui
