/*
 * Derives a version's archive name, download address and unpack folder from the version text
 * alone, and searches that folder for debug files; the address ends in the same name the
 * downloaded archive gets on disk.
 */
#include "crash/symbols.h"

namespace crash::symbols {

std::string archive_name(std::string_view version) {
  return "ZaroDownload-" + std::string(version) + "-symbols-" + std::string(kPlatformTag) + ".zip";
}

std::string archive_url(std::string_view version, const CodeHost& host) {
  return host.web_base + "/" + host.repository + "/releases/download/v" + std::string(version) + "/" +
         archive_name(version);
}

std::filesystem::path symbols_path(const std::filesystem::path& data_folder,
                                   std::string_view version) {
  return data_folder / "symbols" / std::string(version);
}

bool symbols_present(const std::filesystem::path& data_folder, std::string_view version) {
  // In ".build-id/ab/cdef.debug" the file's folder is two levels down, so 3 leaves one level to
  // spare.
  return contains_debug_file(symbols_path(data_folder, version), 3);
}

bool contains_debug_file(const std::filesystem::path& folder, unsigned depth) {
  std::error_code ec;
  std::filesystem::directory_iterator entries(folder, ec);
  if (ec) return false;
  for (const auto& entry : entries) {
    std::error_code entry_ec;
    if (entry.is_directory(entry_ec)) {
      // At depth 0 the folder's own files are still looked at, only its subfolders are not; the
      // bound also ends a loop made by folder links.
      if (depth > 0 && contains_debug_file(entry.path(), depth - 1)) return true;
      continue;
    }
    // The extension is the text after the last dot; a name whose only dot leads has none.
    const std::string name = entry.path().filename().string();
    // "cdef.debug" counts; ".debug" alone and "cdef.debug.zip" do not.
    const auto dot = name.rfind('.');
    if (dot != std::string::npos && dot != 0 && name.substr(dot + 1) == "debug") return true;
  }
  return false;
}

}  // namespace crash::symbols
