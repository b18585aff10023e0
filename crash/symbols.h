#pragma once
// Where a release's split debug files live: "<data>/symbols/<version>", laid out by build-id
// (".build-id/ab/cdef….debug") as the dump analysis looks them up.

#include <filesystem>
#include <string>
#include <string_view>

#include "crash/code_host.h"

namespace crash::symbols {

inline constexpr std::string_view kPlatformTag = "linux-x64";

// "ZaroDownload-<version>-symbols-linux-x64.zip": the release's archive of its debug files.
[[nodiscard]] std::string archive_name(std::string_view version);
// "<web base>/<repository>/releases/download/v<version>/<archive name>".
[[nodiscard]] std::string archive_url(std::string_view version, const CodeHost& host);
[[nodiscard]] std::filesystem::path symbols_path(const std::filesystem::path& data_folder,
                                                 std::string_view version);
// True when the version's folder, or a folder at most three levels below it, holds a ".debug"
// file. Every failure reads as false.
[[nodiscard]] bool symbols_present(const std::filesystem::path& data_folder,
                                   std::string_view version);
[[nodiscard]] bool contains_debug_file(const std::filesystem::path& folder, unsigned depth);

}  // namespace crash::symbols
