/*
 * Walks the launcher folders in order of precedence and turns their .desktop files into a list of
 * browsers. Each file is parsed by read_entry, then dropped if it is hidden, lists no browser
 * category or has a command whose program can't be found. Earlier folders win twice: by file name
 * before an entry is read, and by display name or program before it is added. Unreadable folders
 * and files are passed over without an error.
 */
#include "ipc/installed_browsers.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <system_error>

#include "ipc/browser_table.h"
#include "ipc/data_folder.h"

namespace browsers {
namespace {

namespace fs = std::filesystem;

struct Entry {
  std::string name;
  std::string exec;
  std::string categories;
  bool hidden = false;
};

// The [Desktop Entry] group's keys this look-up needs (untranslated values).
Entry read_entry(const fs::path& file) {
  Entry entry;
  // A file that can't be opened leaves the entry empty, and the caller then drops it for having no
  // categories.
  std::ifstream in(file);
  bool in_group = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with('[')) {
      // Any other group header ends the reading of keys. Without this, the Name and Exec of a
      // later "[Desktop Action ...]" group would overwrite the browser's own.
      in_group = line == "[Desktop Entry]";
      continue;
    }
    if (!in_group) continue;
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const std::string value = line.substr(eq + 1);
    if (key == "Name") entry.name = value;
    if (key == "Exec") entry.exec = value;
    if (key == "Categories") entry.categories = value;
    if ((key == "Hidden" || key == "NoDisplay") && value == "true") entry.hidden = true;
  }
  return entry;
}

// Compares whole items between semicolons, so a longer word that contains "WebBrowser" does not
// count. For "Network;WebBrowser;" the first item ends at 7, and the second runs from 8 to 18 and
// matches. With no semicolon left, `end` becomes the length and the next `at` lies past it, which
// ends the loop.
bool names_web_browser(const std::string& categories) {
  std::size_t at = 0;
  while (at <= categories.size()) {
    const auto end = std::min(categories.find(';', at), categories.size());
    if (categories.compare(at, end - at, "WebBrowser") == 0) return true;
    at = end + 1;
  }
  return false;
}

// A program named without a folder, looked up in PATH.
std::optional<fs::path> resolve(const std::string& program) {
  std::error_code ec;
  if (program.find('/') != std::string::npos) {
    if (fs::is_regular_file(program, ec)) return fs::path(program);
    return std::nullopt;
  }
  const char* path = std::getenv("PATH");
  const std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  for (std::size_t at = 0; at <= dirs.size();) {
    const auto end = std::min(dirs.find(':', at), dirs.size());
    const std::string dir = dirs.substr(at, end - at);
    at = end + 1;
    // Empty and relative PATH items are skipped, so the result does not depend on the current
    // folder.
    if (dir.empty() || dir.front() != '/') continue;
    const fs::path candidate = fs::path(dir) / program;
    if (fs::is_regular_file(candidate, ec)) return candidate;
  }
  return std::nullopt;
}

// The user's folder must come first: installed_browsers lets the first file of a given name hide
// later ones. An empty XDG_DATA_DIRS counts as unset.
std::vector<fs::path> application_folders() {
  std::vector<fs::path> out;
  if (const auto home = ipc::user_data_home()) out.push_back(*home / "applications");
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  const std::string list = dirs != nullptr && *dirs != '\0' ? dirs : "/usr/local/share:/usr/share";
  for (std::size_t at = 0; at <= list.size();) {
    const auto end = std::min(list.find(':', at), list.size());
    const std::string dir = list.substr(at, end - at);
    at = end + 1;
    if (!dir.empty() && dir.front() == '/') out.push_back(fs::path(dir) / "applications");
  }
  return out;
}

}  // namespace

std::vector<InstalledBrowser> installed_browsers() {
  std::vector<InstalledBrowser> found;
  std::set<std::string> ids_seen;
  for (const fs::path& folder : application_folders()) {
    std::error_code ec;
    std::vector<fs::path> files;
    // A missing folder sets `ec` and the loop body does not run; the remaining folders are still
    // scanned.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->path().extension() == ".desktop") files.push_back(it->path());
    }
    // Directory iteration has no set order; sorting keeps the result, and which of two duplicates
    // wins, the same from run to run.
    std::ranges::sort(files);
    for (const fs::path& file : files) {
      const std::string id = file.filename().string();
      // An entry of the user's folder hides the computer's entry of the same id.
      if (!ids_seen.insert(id).second) continue;
      // The id is already recorded here, so a user's entry marked Hidden also suppresses the
      // computer's entry, although it adds nothing itself.
      const Entry entry = read_entry(file);
      if (entry.hidden || !names_web_browser(entry.categories)) continue;
      const auto command = program_from_command(entry.exec);
      if (!command) continue;
      const auto program = resolve(*command);
      if (!program || !not_internet_explorer(program->string())) continue;
      std::string name;
      if (const auto known = name_for_desktop_file(id)) {
        name = std::string(*known);
      } else if (const auto by_program = name_for_program(program->string())) {
        name = std::string(*by_program);
      } else {
        name = entry.name.empty() ? file.stem().string() : entry.name;
      }
      // Two launchers for one program, or two programs that end up with the same name, give one
      // item: the first found.
      const bool twice = std::ranges::any_of(found, [&](const InstalledBrowser& b) {
        return b.name == name || b.program == *program;
      });
      if (!twice) found.push_back({name, *program});
    }
  }
  return found;
}

}  // namespace browsers
