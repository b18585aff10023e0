// Export through the real program's menu on a private X server, the save picker answered by the
// test's own portal: the list file the program loaded comes out as a .vu2 file, block by block.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "testing/app_host.h"
#include "testing/child_process.h"
#include "testing/list_file.h"
#include "testing/ui_driver.h"
#include "testing/program_test.h"
#include "testing/program_window.h"
#include "ui/tests/x_window_test.h"
#include "windows/pickers/tests/fake_portal.h"

namespace link_lists_program_test {

using namespace fixture::program_names;

// The menu's own window and its submenu's are waited for by these names, level 0 being the first
// to open.
constexpr const char* kLevel0 = "zarodownload menu 0";
constexpr const char* kLevel1 = "zarodownload menu 1";

// The id also names the target file, so item 1 is stored as file1.bin in the given folder and two
// ids never share a path.
Json stored_item(std::uint64_t id, const std::string& address, const fs::path& folder) {
  return fixture::stored_download({.id = id, .url = address, .dest = folder / fmt::format("file{}.bin", id), .size = 1000});
}

class LinkListsProgram : public fixture::ProgramTest {
 protected:
  LinkListsProgram() : ProgramTest("link-lists-program", ZD_PROGRAM) {}
};

TEST_F(LinkListsProgram, TheMenusExportWritesTheListAsVu2) {
  picker_test::SessionBus bus(true);
  if (!bus.ok()) GTEST_SKIP() << "no session bus for the portal";
  fs::create_directories(home_);
  // One https and one ftp address, so the export is checked for both schemes as well as for
  // keeping the list's order.
  const Json items = Json::array({stored_item(1, "https://a.example/one.zip", home_),
                                  stored_item(2, "ftp://files.example/pub/two.iso", home_)});
  write_list({{"show_start_dialog", false}}, items);
  // The menus say why one closed, should Tasks not stay open.
  const auto w = start({"VORQ_LOG=info,zarodownload::menus=debug"});
  ASSERT_TRUE(w);

  // Tasks, Export, To ... export file.
  const auto tasks = driver().wait_for_node(*w, NodeRole::menubar_item, "Tasks");
  ASSERT_TRUE(tasks) << log();
  ASSERT_TRUE(driver().press(*w, *tasks));
  const auto menu = driver().wait_for_window(kLevel0);
  ASSERT_TRUE(menu) << log();
  const auto exports = driver().wait_for_node(*menu, NodeRole::menu_item, "Export");
  ASSERT_TRUE(exports);
  // Export only opens a submenu, so it is expanded instead of pressed. The submenu is a window of
  // its own, and its rows have to be looked up there.
  ASSERT_TRUE(driver().act(*menu, *exports, widgets::NodeAction::expand));
  const auto sub = driver().wait_for_window(kLevel1);
  ASSERT_TRUE(sub);
  std::optional<fixture::UiNode> vu2;
  // The rows are read again on each try until one matches. Only the end of the caption is
  // compared, so whatever precedes "export file..." doesn't matter.
  ASSERT_TRUE(fixture::wait_until([&] {
    for (const auto& n : driver().nodes(*sub))
      if (n.role == NodeRole::menu_item && n.name.ends_with("export file...")) vu2 = n;
    return vu2.has_value();
  }));
  ASSERT_TRUE(driver().press(*sub, *vu2));

  ASSERT_TRUE(bus.wait_open(1)) << bus.log() << log();
  const std::string calls = bus.calls();
  // The portal's record shows that the program asked for a save picker and put forward
  // downloads.vu2 as the name.
  EXPECT_NE(calls.find("\"method\": \"SaveFile\""), std::string::npos) << calls;
  EXPECT_NE(calls.find("downloads.vu2"), std::string::npos) << calls;
  // The answer differs from the suggested name, so the file can only turn up here if the program
  // writes to the path the portal returned.
  const fs::path out = dir_ / "out.vu2";
  ASSERT_TRUE(bus.answer("file://" + out.string()));
  // A file can exist before its content is written, so an empty one doesn't end the wait.
  ASSERT_TRUE(fixture::wait_until([&] { return fs::exists(out) && fs::file_size(out) > 0; })) << log();
  // Each address stands between a "<" line and a ">" line, and every line, the last included, ends
  // in CR LF.
  EXPECT_EQ(fixture::read_text_file(out),
            "<\r\nhttps://a.example/one.zip\r\n>\r\n<\r\nftp://files.example/pub/two.iso\r\n>\r\n");
  // The mask keeps the nine permission bits, which must equal 0600 exactly: one extra group or
  // other bit fails the test.
  EXPECT_EQ(fs::status(out).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
      << "it can hold cookies: the user's alone";
}

}  // namespace link_lists_program_test
