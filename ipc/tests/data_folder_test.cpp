/*
 * Checks how the data, profile and downloads folders are chosen, kept private and read. For the
 * data folder the tests pin an order: a folder fixed by a call, then VORQ_DATA_DIR, then an
 * absolute XDG_DATA_HOME, then .local/share under HOME, and no folder when none of these is there.
 * Environment variables belong to the whole process, so a test first declares a Home or a
 * TempFolder and then lays further ScopedEnv objects over it; the one declared last is in force.
 */
#include "ipc/data_folder.h"

#include "test_support.h"
#include "testing/temp_folder.h"
#include "testing/text_case.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using ipc_test::ScopedEnv;

namespace {

// Clears the sources above the per-user folder, with HOME in a temporary folder.
struct Home {
  // Has to stay the first member: the HOME entry below takes its path from it, and members are
  // built from top to bottom and destroyed in reverse, so the folder outlives the variables that
  // point into it.
  const fixture::TempFolder dir{"zd-ipc"};
  ScopedEnv home{"HOME", dir.path().string()};
  ScopedEnv data{"VORQ_DATA_DIR", std::nullopt};
  ScopedEnv xdg{"XDG_DATA_HOME", std::nullopt};
  ScopedEnv config{"XDG_CONFIG_HOME", std::nullopt};
  fs::path share() const { return dir.path() / ".local" / "share"; }
};

TEST(DataFolder, EnvironmentWinsAndIsTakenAsItStands) {
  Home home;
  // Overrides the cleared value inside Home. The trailing space shows that the value is not
  // trimmed, and the missing folder that it is neither checked nor created.
  ScopedEnv data("VORQ_DATA_DIR", "/no/such/folder ");
  EXPECT_EQ(ipc::data_dir(), fs::path("/no/such/folder "));
  EXPECT_FALSE(fs::exists("/no/such/folder "));
}

TEST(DataFolder, PerUserFolder) {
  Home home;
  EXPECT_EQ(ipc::data_dir(), home.share() / "zarodownload");
  EXPECT_FALSE(fs::exists(home.share()));  // only named, never created

  ScopedEnv xdg("XDG_DATA_HOME", (home.dir.path() / "xdg").string());
  EXPECT_EQ(ipc::data_dir(), home.dir.path() / "xdg" / "zarodownload");
  ScopedEnv relative("XDG_DATA_HOME", "relative/xdg");  // not absolute: ignored
  EXPECT_EQ(ipc::data_dir(), home.share() / "zarodownload");
}

TEST(DataFolder, NoHomeNoFolder) {
  Home home;
  // Home has cleared the other sources, so taking HOME away as well leaves nothing to build a path
  // from.
  ScopedEnv none("HOME", std::nullopt);
  EXPECT_EQ(ipc::data_dir(), std::nullopt);
  EXPECT_EQ(ipc::profile_dir(), std::nullopt);
}

TEST(DataFolder, LegacyFolderIsRenamedWhenAlone) {
  Home home;
  fs::create_directories(home.share() / "velunt");
  ipc_test::write_file(home.share() / "velunt" / "downloads.json", "{}");
  // The call itself does the rename, so asking for the folder can change the disk. The moved
  // downloads.json proves that the contents came along.
  EXPECT_EQ(ipc::data_dir(), home.share() / "zarodownload");
  EXPECT_TRUE(fs::exists(home.share() / "zarodownload" / "downloads.json"));
  EXPECT_FALSE(fs::exists(home.share() / "velunt"));

  fs::create_directories(home.share() / "velunt");  // both exist: nothing moves
  EXPECT_EQ(ipc::data_dir(), home.share() / "zarodownload");
  EXPECT_TRUE(fs::exists(home.share() / "velunt"));
}

TEST(DataFolder, PortableFolderBesideTheProgram) {
  const fixture::TempFolder dir("zd-ipc");
  const fs::path program = dir.path() / "zarodownload";
  EXPECT_EQ(ipc::portable_data_dir_beside(program), std::nullopt);

  ipc_test::write_file(dir.path() / "data", "a file, not a folder");
  EXPECT_EQ(ipc::portable_data_dir_beside(program), std::nullopt);
  // The file has to go first, since a folder of the same name cannot be created over it.
  fs::remove(dir.path() / "data");

  fs::create_directory(dir.path() / "data");
  EXPECT_EQ(ipc::portable_data_dir_beside(program), dir.path() / "data");
  // A leftover probe file would show up in the user's portable folder.
  EXPECT_FALSE(fs::exists(dir.path() / "data" / ".write-test"));
  EXPECT_EQ(ipc::portable_data_dir_beside("zarodownload"), std::nullopt);  // no folder part
}

TEST(DataFolder, FixedFolderWinsForTheWholeProcess) {
  // EXPECT_EXIT runs the block in a child process. The fixed folder lasts as long as the process,
  // so setting it here directly would decide data_dir() for the tests that follow. The first call
  // wins over both the second one and the environment.
  EXPECT_EXIT(
      {
        bool fixed = false;
        {  // ends before the exit, so the home folder is removed
          Home home;
          ScopedEnv data("VORQ_DATA_DIR", "/from/env");
          ipc::set_data_dir("/fixed/one");
          ipc::set_data_dir("/fixed/two");
          fixed = ipc::data_dir() == fs::path("/fixed/one");
        }
        std::exit(fixed ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(DataFolder, CreatePrivateFolder) {
  const fixture::TempFolder dir("zd-ipc");
  const fs::path folder = dir.path() / "a" / "b";
  ASSERT_TRUE(ipc::create_private_folder(folder));
  // The parent made on the way must be as private as the folder that was asked for.
  for (const fs::path& p : {dir.path() / "a", folder}) {
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << p;
  }
  EXPECT_TRUE(ipc::create_private_folder(folder));  // already there
  ipc_test::write_file(dir.path() / "file", "x");
  // A regular file stands where a parent folder is needed, so creation has to fail.
  auto failed = ipc::create_private_folder(dir.path() / "file" / "sub");
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().message.starts_with("cannot create the folder "));
}

// Whoever may write into the data folder can replace the channel file or plant a list.
TEST(DataFolder, AFolderOthersCanWriteIsMadePrivateOrRefused) {
  struct Case {
    const char* name;
    unsigned mode;
    bool foreign;  // owned by another user
    // Mode before the change, or none when the folder was left as it was.
    std::optional<unsigned> tightened_from;
    bool refused;
    unsigned mode_after;
  };
  // Write permission for group or others is what counts: 0755 stays, while 0770 becomes 0700 and
  // 0770 is reported. A foreign folder is refused if others can write to it and left untouched;
  // with 0755 it is accepted.
  const Case cases[] = {
      {"private", 0700, false, std::nullopt, false, 0700},
      {"others read", 0755, false, std::nullopt, false, 0755},
      {"everybody writes", 0777, false, 0777, false, 0700},
      {"group writes", 0770, false, 0770, false, 0700},
      {"sticky, everybody writes", 01777, false, 01777, false, 0700},
      {"another user's, everybody writes", 0777, true, std::nullopt, true, 0777},
      {"another user's, private", 0755, true, std::nullopt, false, 0755},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.foreign && ::geteuid() != 0) continue;  // only root can give a folder away
    const fixture::TempFolder dir("zd-ipc");
    const fs::path folder = dir.path() / "data";
    ASSERT_TRUE(ipc::create_private_folder(folder));
    if (c.foreign) {
      ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    }
    // Sets the exact mode, which the umask would otherwise cut down, and comes after the folder
    // was created as private.
    ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
    const auto kept = ipc::keep_folder_private(folder);
    EXPECT_EQ(!kept, c.refused);
    if (kept) {
      EXPECT_EQ(*kept, c.tightened_from);
    }
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    // The wider mask takes in the sticky bit, so 01777 has to end as plain 0700.
    EXPECT_EQ(st.st_mode & 07777, c.mode_after);
  }
  EXPECT_FALSE(ipc::keep_folder_private("/nonexistent-zd-folder"));
}

TEST(DataFolder, ExtensionSeenLines) {
  // The first tab parts name from value, and a line without one gives an empty value. Order and
  // duplicates survive, so the result is a list and not a map.
  const fixture::TextCase<ipc::ExtensionSeen> cases[] = {
      {"name only", "Chrome", {{"Chrome", ""}}},
      {"value keeps later tabs", "A\tb\tc\n", {{"A", "b\tc"}}},
      {"CRLF like LF", "A\t1\r\nB\t2\r\n", {{"A", "1"}, {"B", "2"}}},
      {"blank lines skipped", "\n   \nA\n \t \n", {{"A", ""}}},
      {"spaces kept", " Edge\t1 \n", {{" Edge", "1 "}}},
      {"duplicates kept", "A\tx\nA\tx", {{"A", "x"}, {"A", "x"}}},
      {"empty", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ipc::parse_extension_seen(c.text), c.want);
  }
}

TEST(DataFolder, ExtensionSeenFile) {
  const fixture::TempFolder dir("zd-ipc");
  ScopedEnv data("VORQ_DATA_DIR", dir.path().string());
  EXPECT_FALSE(ipc::extension_seen_exists());
  EXPECT_TRUE(ipc::read_extension_seen().empty());

  // An empty file still counts as existing, so existence and content are separate answers.
  ipc_test::write_file(dir.path() / "extension-seen", "");
  EXPECT_TRUE(ipc::extension_seen_exists());
  EXPECT_TRUE(ipc::read_extension_seen().empty());

  ipc_test::write_file(dir.path() / "extension-seen", "Firefox\t1\n");
  EXPECT_EQ(ipc::read_extension_seen(), (ipc::ExtensionSeen{{"Firefox", "1"}}));
  // The byte 0xFF cannot occur in UTF-8, and one such byte empties the whole result.
  ipc_test::write_file(dir.path() / "extension-seen", "Firefox\t\xFF\n");
  EXPECT_TRUE(ipc::read_extension_seen().empty());  // not UTF-8
}

TEST(DataFolder, DownloadsFolder) {
  const fs::path home = "/home/u";
  // The value must be quoted and, once $HOME is replaced, absolute. With home /home/u,
  // "$HOME/Downloads" gives /home/u/Downloads, while "$HOME/" is home itself and gives none.
  const fixture::TextCase<std::optional<fs::path>> cases[] = {
      {"home relative", "# comment\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n", home / "Downloads"},
      {"absolute", "XDG_DOWNLOAD_DIR=\"/data/dl\"", fs::path("/data/dl")},
      {"escaped", "XDG_DOWNLOAD_DIR=\"$HOME/My \\\"Files\\\"\"", home / "My \"Files\""},
      {"home itself means switched off", "XDG_DOWNLOAD_DIR=\"$HOME/\"", std::nullopt},
      {"relative refused", "XDG_DOWNLOAD_DIR=\"Downloads\"", std::nullopt},
      {"unquoted refused", "XDG_DOWNLOAD_DIR=$HOME/Downloads", std::nullopt},
      {"missing", "XDG_MUSIC_DIR=\"$HOME/Music\"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ipc::parse_user_dirs_download(c.text, home), c.want);
  }

  Home h;
  // Without a settings file the answer is Downloads under HOME, even though that folder does not
  // exist.
  EXPECT_EQ(ipc::downloads_dir(), h.dir.path() / "Downloads");
  // XDG_CONFIG_HOME is cleared by Home, so the settings are looked up in .config under HOME.
  fs::create_directories(h.dir.path() / ".config");
  ipc_test::write_file(h.dir.path() / ".config" / "user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n");
  EXPECT_EQ(ipc::downloads_dir(), h.dir.path() / "Fetched");
}

TEST(DataFolder, HelpPage) { EXPECT_EQ(ipc::browser_help_page("firefox"), "browser-help.md#firefox"); }

}  // namespace
