/*
 * Checks the lookups that turn a program path, a desktop file or a launch command into a browser
 * name from one shared table, and those that find native messaging manifests and the host program
 * they name. Lookups that find nothing give an empty result. The manifest tests write real files
 * into a temporary folder; the others work on text alone.
 */
#include "ipc/browser_table.h"

#include "test_support.h"
#include "testing/temp_folder.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

TEST(BrowserTable, Tables) {
  EXPECT_EQ(browsers::BROWSERS.front().name, "Google Chrome");
  EXPECT_EQ(browsers::BROWSERS.back().name, "Waterfox");
  // The program and desktop file tables refer to browsers by name, so a name misspelt in either
  // would have no row in the main table and fail here.
  for (const auto& row : browsers::PROGRAMS) EXPECT_TRUE(browsers::by_name(row.name)) << row.name;
  for (const auto& row : browsers::DESKTOP_FILES) EXPECT_TRUE(browsers::by_name(row.name)) << row.name;
  EXPECT_EQ(browsers::by_name("Zen Browser")->family, browsers::BrowserFamily::Firefox);
  EXPECT_EQ(browsers::by_name("Arc")->family, browsers::BrowserFamily::Chromium);
  EXPECT_FALSE(browsers::by_name("google chrome"));
}

// The last part of the path decides, without regard to case, and must match as a whole: firefox2
// is not firefox. A program called plain chrome is shared by several browsers, so there its folder
// decides: under chromium it is Chromium, under /opt/other it stays unknown.
TEST(BrowserTable, NameForProgram) {
  const std::tuple<const char*, std::string_view, std::optional<std::string_view>> cases[] = {
      {"chrome in its folder", "/opt/google/chrome/chrome", "Google Chrome"},
      {"capitals", "/OPT/GOOGLE/CHROME/CHROME", "Google Chrome"},
      {"chrome under chromium", "/usr/lib/chromium/chrome", "Chromium"},
      {"chrome under helium", "/opt/imput/helium/chrome", "Helium"},
      {"chrome anywhere else", "/opt/other/chrome", std::nullopt},
      {"launcher name", "/usr/bin/google-chrome-stable", "Google Chrome"},
      {"bare program name", "firefox", "Mozilla Firefox"},
      {"firefox esr", "/usr/bin/firefox-esr", "Mozilla Firefox"},
      {"edge", "/usr/bin/microsoft-edge-stable", "Microsoft Edge"},
      {"brave", "/usr/bin/brave-browser", "Brave"},
      {"backslashes still split", "C:\\Program Files\\Mozilla Firefox\\firefox", "Mozilla Firefox"},
      {"unknown", "/usr/bin/epiphany", std::nullopt},
      {"prefix of a name", "/usr/bin/firefox2", std::nullopt},
  };
  for (const auto& [name, path, want] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(browsers::name_for_program(path), want);
  }
}

TEST(BrowserTable, NameForDesktopFile) {
  EXPECT_EQ(browsers::name_for_desktop_file("firefox-esr.desktop"), "Mozilla Firefox");
  EXPECT_EQ(browsers::name_for_desktop_file("/usr/share/applications/chromium.desktop"), "Chromium");
  EXPECT_EQ(browsers::name_for_desktop_file("org.mozilla.firefox.desktop"), "Mozilla Firefox");
  EXPECT_EQ(browsers::name_for_desktop_file("gedit.desktop"), std::nullopt);
}

// Leading spaces are skipped, then a quoted program runs to the closing quote, or to the end of
// the text when there is none. A leading env is passed over together with its assignments, so the
// third word, /usr/bin/firefox, is the result in that case. A command that leaves no program text
// gives nothing, not an empty string.
TEST(BrowserTable, ProgramFromCommand) {
  const std::tuple<const char*, std::string_view, std::optional<std::string>> cases[] = {
      {"plain", "/usr/bin/firefox-esr %u", "/usr/bin/firefox-esr"},
      {"quoted with spaces", "  \"/opt/My Browser/browser\" --new-window %U", "/opt/My Browser/browser"},
      {"quote not closed", "\"/opt/My Browser/browser --x", "/opt/My Browser/browser --x"},
      {"env prefix", "env MOZ_ENABLE_WAYLAND=1 /usr/bin/firefox %u", "/usr/bin/firefox"},
      {"only quotes", "\"\"", std::nullopt},
      {"only spaces", "   ", std::nullopt},
      {"env alone", "env", std::nullopt},
  };
  for (const auto& [name, command, want] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(browsers::program_from_command(command), want);
  }
}

// The answer is negative: false means the path is Internet Explorer, whatever its case. A text as
// short as "ie" still counts as another program.
TEST(BrowserTable, InternetExplorer) {
  EXPECT_FALSE(browsers::not_internet_explorer("C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE"));
  EXPECT_TRUE(browsers::not_internet_explorer("/usr/bin/firefox"));
  EXPECT_TRUE(browsers::not_internet_explorer("ie"));
}

TEST(BrowserTable, ManifestHostPath) {
  const fixture::TempFolder dir("zd-ipc");
  const auto manifest = [&](const std::string& name, std::string_view text) {
    ipc_test::write_file(dir.path() / name, text);
    return browsers::manifest_host_path(dir.path() / name);
  };
  // The path is trimmed first, and a bare name is then taken relative to the folder of the
  // manifest, not the working directory. An absolute path is kept as it stands.
  EXPECT_EQ(manifest("bare.json", R"({"name":"x","path":" zarodownload-nmhost "})"),
            dir.path() / "zarodownload-nmhost");
  EXPECT_EQ(manifest("absolute.json", R"({"path":"/usr/bin/zarodownload-nmhost"})"),
            fs::path("/usr/bin/zarodownload-nmhost"));
  // A path of the wrong type, a blank one, broken JSON, a root that is not an object and a missing
  // file all end in the same empty result.
  EXPECT_EQ(manifest("number.json", R"({"path":5})"), std::nullopt);
  EXPECT_EQ(manifest("empty.json", R"({"path":"  "})"), std::nullopt);
  EXPECT_EQ(manifest("garbage.json", "not json"), std::nullopt);
  EXPECT_EQ(manifest("array.json", R"(["path"])"), std::nullopt);
  EXPECT_EQ(browsers::manifest_host_path(dir.path() / "missing.json"), std::nullopt);
}

TEST(BrowserTable, ManifestFolders) {
  const auto folders = browsers::manifest_folders("/home/u", "/home/u/.config");
  // Fatal on a wrong count, because the lines below index the list up to 4.
  ASSERT_EQ(folders.size(), 5u);
  EXPECT_EQ(folders[0].folder, fs::path("/home/u/.config/google-chrome/NativeMessagingHosts"));
  EXPECT_EQ(folders[3].folder, fs::path("/home/u/.config/BraveSoftware/Brave-Browser/NativeMessagingHosts"));
  EXPECT_EQ(folders[4].folder, fs::path("/home/u/.mozilla/native-messaging-hosts"));
  for (const auto& f : browsers::system_manifest_folders()) EXPECT_TRUE(browsers::by_name(f.name)) << f.name;
}

}  // namespace
