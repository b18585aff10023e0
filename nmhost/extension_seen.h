#pragma once
// The `extension-seen` marker in the data folder: one "browser TAB version" line per browser whose
// extension has talked to the host, the latest change last. The program only reads it.

#include "ipc/data_folder.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace nmhost {

std::string format_seen_lines(const ipc::ExtensionSeen& entries);

// Records (browser, version) in `folder`'s marker, saved whole through the safe save so a reader
// never sees half a file. Rewrites only when the pair is new; once the file exists an unnamed
// browser changes nothing. Failures are silent.
void mark_extension_seen_in(const std::filesystem::path& folder, std::string_view browser, std::string_view version);
// The same in the data folder; nothing without one.
void mark_extension_seen(std::string_view browser, std::string_view version);

}  // namespace nmhost
