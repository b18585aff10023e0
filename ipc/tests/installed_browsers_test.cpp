/*
 * Lays out launcher files and small executables in a temporary folder, points XDG_DATA_HOME and
 * XDG_DATA_DIRS at it, and compares the whole list from browsers::installed_browsers() with the
 * expected one. The launchers refer to programs by path, so the programs are made first, and the
 * lookup runs last. Each launcher that must not appear breaks a single rule and is otherwise
 * acceptable, so a wrong entry in the result points at the rule that failed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ipc/installed_browsers.h"
#include "ipc/tests/test_support.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The id is the full file name, and body supplies the lines that differ between cases. The unnamed
// stream closes at the end of its statement, so the launcher is completely written on return.
void write_launcher(const fs::path& folder, const std::string& id, const std::string& body) {
  fs::create_directories(folder);
  std::ofstream(folder / id) << "[Desktop Entry]\nType=Application\n" << body;
}

fs::path program(const fs::path& bin, const std::string& name) {
  fs::create_directories(bin);
  const fs::path p = bin / name;
  std::ofstream(p) << "#!/bin/sh\n";
  ::chmod(p.c_str(), 0755);
  return p;
}

TEST(InstalledBrowsers, LaunchersOfTheUserComeFirstAndEachBrowserOnce) {
  const fixture::TempFolder dir("zd-browsers");
  const fs::path user = dir.path() / "user";
  const fs::path system = dir.path() / "system";
  const fs::path bin = dir.path() / "bin";
  const fs::path first = program(bin, "browser-first");
  const fs::path second = program(bin, "browser-second");
  const ipc_test::ScopedEnv home("XDG_DATA_HOME", user.string());
  const ipc_test::ScopedEnv dirs("XDG_DATA_DIRS", system.string());

  // The user's launcher hides the computer's launcher of the same id.
  write_launcher(user / "applications", "zd-first.desktop",
                 "Name=First Browser\nExec=" + first.string() + " %U\nCategories=Network;WebBrowser;\n");
  // Names the other program on purpose: if the user's file did not win, an entry called Shadowed
  // would turn up with the second program.
  write_launcher(system / "applications", "zd-first.desktop",
                 "Name=Shadowed\nExec=" + second.string() + "\nCategories=WebBrowser;\n");
  // Listed once: the same program under another launcher, and the same name for another program.
  write_launcher(system / "applications", "zd-again.desktop",
                 "Name=Again\nExec=\"" + first.string() + "\" --new-window\nCategories=WebBrowser;\n");
  write_launcher(system / "applications", "zd-named.desktop",
                 "Name=First Browser\nExec=" + second.string() + "\nCategories=WebBrowser;\n");
  // Left out: a missing program, a launcher of no browser, a hidden launcher.
  write_launcher(system / "applications", "zd-gone.desktop",
                 "Name=Gone\nExec=" + (bin / "not-there").string() + "\nCategories=WebBrowser;\n");
  // NotWebBrowser contains the text WebBrowser, so a plain substring search would let this
  // launcher in; categories have to match whole between semicolons.
  write_launcher(system / "applications", "zd-editor.desktop",
                 "Name=Editor\nExec=" + second.string() + "\nCategories=TextEditor;NotWebBrowser;\n");
  write_launcher(system / "applications", "zd-hidden.desktop",
                 "Name=Hidden\nExec=" + second.string() + "\nCategories=WebBrowser;\nNoDisplay=true\n");
  // Found in the computer's folder: the program quoted, with arguments.
  write_launcher(system / "applications", "zd-second.desktop",
                 "Name=Second Browser\nExec=\"" + second.string() + "\" %u\nCategories=WebBrowser;\n");

  // Order counts here, and the paths are bare: quotes, %U and %u from the Exec lines must be gone.
  const std::vector<browsers::InstalledBrowser> want = {{"First Browser", first}, {"Second Browser", second}};
  EXPECT_EQ(browsers::installed_browsers(), want);
}

}  // namespace
