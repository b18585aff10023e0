#pragma once
// The web browsers installed for this user or the computer: the launcher entries
// (applications/*.desktop in $XDG_DATA_HOME, then each folder of $XDG_DATA_DIRS) whose categories
// name a web browser, each with its display name and program. Reads files only; any thread.

#include <filesystem>
#include <string>
#include <vector>

namespace browsers {

struct InstalledBrowser {
  std::string name;
  std::filesystem::path program;
  bool operator==(const InstalledBrowser&) const = default;
};

// In the order found, each browser once (by program and by name); the program must exist. The
// name is the browser table's for the entry's file or program, else the entry's own Name.
[[nodiscard]] std::vector<InstalledBrowser> installed_browsers();

}  // namespace browsers
