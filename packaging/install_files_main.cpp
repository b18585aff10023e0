// zd-install-files: writes the files the install step places beside the programs, from the same
// code the running program registers itself with. Build-time only; never installed.
//
//   zd-install-files desktop <file>                  the launcher entry (Exec: zarodownload in PATH)
//   zd-install-files manifests <host program> <root> the browsers' system-wide host manifests, each
//                                                    at <root>/<its system folder>/
//   zd-install-files conffiles <file>                the .deb's list of those manifests that are in
//                                                    /etc (Debian keeps a user's edits of them)
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "ipc/browser_table.h"
#include "nmhost/registration.h"
#include "platform/desktop_entry.h"
#include "texts/desktop_entry_texts.h"

namespace {

namespace fs = std::filesystem;

bool write(const fs::path& file, const std::string& text) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (ec || !out) {
    std::fprintf(stderr, "zd-install-files: cannot write %s\n", file.c_str());
    return false;
  }
  return true;
}

// The entry's texts in every shipped language, from the program's catalogues.
std::vector<platform::EntryTranslation> entry_translations() {
  std::vector<platform::EntryTranslation> out;
  for (auto& t : i18n::desktop_entry_translations()) {
    out.push_back({std::move(t.locale), std::move(t.generic_name), std::move(t.comment)});
  }
  return out;
}

int usage() {
  std::fprintf(stderr, "usage: zd-install-files desktop <file> | manifests <host program> <root> | conffiles <file>\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string_view what = argv[1];
  if (what == "desktop" && argc == 3) return write(argv[2], platform::launcher_entry("zarodownload", entry_translations())) ? 0 : 1;
  if (what == "manifests" && argc == 4) {
    const fs::path host = argv[2];
    const fs::path root = argv[3];
    for (const auto& place : browsers::system_manifest_folders()) {
      const fs::path file = nmhost::manifest_in(root / place.folder.relative_path());
      if (!write(file, nmhost::manifest_text(nmhost::family_of(place.name), host))) return 1;
    }
    return 0;
  }
  if (what == "conffiles" && argc == 3) {
    std::string list;
    for (const auto& place : browsers::system_manifest_folders()) {
      const fs::path file = nmhost::manifest_in(place.folder);
      if (file.string().starts_with("/etc/")) list += file.string() + "\n";
    }
    return write(argv[2], list) ? 0 : 1;
  }
  return usage();
}
