// The autostart entry: on and off in a private home, the test-mode naming rule, and the refresh
// that adds the startup switch only to this program's own entry.
#include <gtest/gtest.h>

#include "platform/autostart.h"
#include "platform/desktop_entry.h"
#include "platform/tests/desktop_home.h"

namespace {

namespace fs = std::filesystem;
using platform_test::DesktopHome;

class Autostart : public DesktopHome {};

// The listing taken at the start is compared again at the end, so a file that switching off leaves
// behind fails the test.
TEST_F(Autostart, OnWritesAValidEntryAndOffLeavesNothing) {
  const fs::path program = home() / "opt" / "zarodownload";
  const auto before = listing();
  EXPECT_FALSE(platform::autostart_registered());

  platform::set_autostart(true, program);

  const fs::path entry = config() / "autostart" / "zarodownload.desktop";
  // Asserted rather than expected, as the checks below read this path.
  ASSERT_EQ(platform::autostart_file(), entry);
  ASSERT_TRUE(fs::exists(entry));
  EXPECT_TRUE(platform::autostart_registered());
  const auto valid = run({"desktop-file-validate", entry.string()});
  EXPECT_EQ(valid.status, 0) << valid.output;
  // Empty output is asked for besides status 0, so a mere warning from the validator fails too.
  EXPECT_EQ(valid.output, "");
  EXPECT_EQ(platform::exec_words(entry), (std::vector<std::string>{program.string(), "--startup"}));

  platform::set_autostart(false, program);
  EXPECT_FALSE(platform::autostart_registered());
  EXPECT_EQ(listing(), before);
}

TEST_F(Autostart, TestModeWritesOnlyATestEntry) {
  struct Case {
    const char* name;
    std::optional<std::string> run_value;
    std::optional<std::string> file;  // written under autostart/, or nothing
  };
  // The third name has the right prefix but would climb out of the folder through "..", so a
  // prefix check alone doesn't pass this table.
  const Case kCases[] = {
      {"no test name", std::nullopt, std::nullopt},
      {"a name without the prefix", "Other", std::nullopt},
      {"a name that leaves the folder", "ZaroDownloadTest/../x", std::nullopt},
      {"a test name", "ZaroDownloadTest7", "ZaroDownloadTest7.desktop"},
  };
  const fixture::ScopedEnv offscreen("VORQ_OFFSCREEN", "1");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Scoped to one turn of the loop, so a case doesn't inherit the name of the one before.
    const fixture::ScopedEnv run_value("VORQ_TEST_RUN_VALUE", c.run_value);
    const auto before = listing();
    platform::set_autostart(true, home() / "zarodownload");
    if (c.file) {
      EXPECT_TRUE(fs::exists(config() / "autostart" / *c.file));
      EXPECT_TRUE(platform::autostart_registered());
      // The user's real entry must stay out of it even when a test entry is written.
      EXPECT_FALSE(fs::exists(config() / "autostart" / "zarodownload.desktop"));
    } else {
      EXPECT_EQ(listing(), before);
      EXPECT_FALSE(platform::autostart_registered());
    }
    // Run for the refused names as well, where switching off must change nothing.
    platform::set_autostart(false, home() / "zarodownload");
    EXPECT_EQ(listing(), before);
  }
}

TEST_F(Autostart, RefreshAddsTheSwitchOnlyToThisProgramsEntry) {
  const fs::path program = home() / "opt" / "zarodownload";
  // Each row holds the case's name, the Exec value and whether the refresh should rewrite the
  // entry. The last row guards against comparing only the beginning of the path.
  const std::tuple<const char*, std::string, bool> kCases[] = {
      {"this program without the switch", program.string(), true},
      {"this program by another spelling, other arguments", (home() / "opt" / "." / "zarodownload").string() + " -m",
       true},
      {"the switch in capitals", program.string() + " --STARTUP", false},
      {"the switch in the old form", "\"" + program.string() + "\" /startup", false},
      {"another program", (home() / "old" / "zarodownload").string(), false},
      {"a program whose name only begins the same", program.string() + "2", false},
  };
  const fs::path entry = config() / "autostart" / "zarodownload.desktop";
  for (const auto& [name, exec, rewritten] : kCases) {
    SCOPED_TRACE(name);
    const std::string text = "[Desktop Entry]\nType=Application\nName=Zaro Download\nExec=" + exec + "\n";
    fs::create_directories(entry.parent_path());
    fixture::write_text_file(entry, text);
    platform::refresh_autostart(program);
    if (rewritten) {
      // The whole entry is made anew from the program path, so the extra "-m" of the second row
      // doesn't survive.
      EXPECT_EQ(fixture::read_text_file(entry), platform::autostart_entry(program));
    } else {
      // Compared with the full text, so any change to an entry that should be left alone shows.
      EXPECT_EQ(fixture::read_text_file(entry), text);
    }
  }
}

}  // namespace
