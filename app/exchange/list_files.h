#pragma once
// Writing the download list out as a vu2 or txt file and reading a list file back. Failures come
// back as the translated notice text ("The list could not be saved: ...", "The file could not be
// read: ...", "No web addresses were found in ..."). Blocking file access; any thread.

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "app/exchange/link_list.h"

namespace exchange {

enum class ListFormat : bool { txt, vu2 };

// Writes the whole text in one piece (the file ends up private to the user: it can hold cookies).
[[nodiscard]] std::expected<void, std::string> write_list_file(const std::filesystem::path& path,
                                                               const std::vector<transfer::ExportRow>& rows,
                                                               ListFormat format);

struct ImportedLinks {
  std::string source;  // the file's name, for messages and as the grabber's source title
  std::vector<transfer::LinkEntry> entries;  // never empty
};
[[nodiscard]] std::expected<ImportedLinks, std::string> read_list_file(const std::filesystem::path& path);

// "Export" / "Import", translated.
[[nodiscard]] std::string export_title();
[[nodiscard]] std::string import_title();

}  // namespace exchange
