#pragma once
// Which archives are extracted and how a file's kind is told: by its content, the name only
// choosing between a compressed tar and a single compressed file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "extract/extract_error.h"

namespace extract {

// Codes are fixed; 255 stands for "not an archive" and is never a kind.
enum class ArchiveKind : std::uint8_t { zip = 0, seven_zip = 1, rar = 2, tar = 3, tar_gz = 4, tar_xz = 5, gz = 6, xz = 7 };

// Whether a file name counts as an archive at all (a volume name, or a known suffix with a name in
// front of it). Pure; used to offer the Extract command and to pick finished downloads.
[[nodiscard]] bool is_archive_name(std::string_view name);

namespace lib {

// Reads at most the first 512 bytes. Nothing: not an archive. Io when it can't be read. Blocking.
[[nodiscard]] Result<std::optional<ArchiveKind>> detect_kind(const std::filesystem::path& path);

// The name of the folder that receives the archive's contents: a volume's base, else the name
// less its archive suffix, else the whole name. Pure.
[[nodiscard]] std::string folder_name(const std::filesystem::path& archive);

}  // namespace lib
}  // namespace extract
