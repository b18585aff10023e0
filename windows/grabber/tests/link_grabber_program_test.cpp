// The link grabber in the real program on a private X server: a text list of links imported
// through the menu (the open picker answered by the test's portal) shows as packages; one link
// unticked, the other package renamed and sent to a folder of its own, Start adds the ticked links
// to the list and downloads them from nginx.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <filesystem>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "testing/child_process.h"
#include "testing/nginx.h"
#include "testing/ui_driver.h"
#include "testing/program_test.h"
#include "testing/program_window.h"
#include "ui/tests/x_window_test.h"
#include "windows/pickers/tests/fake_portal.h"

namespace link_grabber_program_test {

using namespace fixture::program_names;

class LinkGrabberProgram : public fixture::ProgramTest {
 protected:
  LinkGrabberProgram() : ProgramTest("link-grabber-program", ZD_PROGRAM) {}
  std::optional<UiNode> row(const UiWindow& w, const std::string& starts) {
    return fixture::wait_for_node_starting(driver(), w, NodeRole::tree_row, starts);
  }
};

TEST_F(LinkGrabberProgram, AnImportedListIsGroupedAndStartDownloadsTheTickedLinks) {
  picker_test::SessionBus bus(true);
  if (!bus.ok()) GTEST_SKIP() << "no session bus for the portal";
  fixture::NginxServer nginx;
  fs::create_directories(nginx.root() / "set");
  fs::create_directories(nginx.root() / "docs");
  fixture::write_text_file(nginx.root() / "set" / "movie.part1.rar", std::string(20000, '1'));
  fixture::write_text_file(nginx.root() / "set" / "movie.part2.rar", std::string(15000, '2'));
  fixture::write_text_file(nginx.root() / "docs" / "paper.pdf", std::string(7000, 'p'));
  fixture::write_text_file(nginx.root() / "docs" / "notes.txt", "not wanted");
  const fs::path list = dir_ / "links.txt";
  fixture::write_text_file(list, nginx.url("/set/movie.part1.rar") + "\n" + nginx.url("/set/movie.part2.rar") + "\n" +
                                     nginx.url("/docs/paper.pdf") + "\n" + nginx.url("/docs/notes.txt") + "\n");

  write_list({{"show_start_dialog", false}, {"grabber_check", false}});
  const auto w = start();
  ASSERT_TRUE(w);

  // Tasks, Import, From text file...
  const auto tasks = driver().wait_for_node(*w, NodeRole::menubar_item, "Tasks");
  ASSERT_TRUE(tasks) << log();
  ASSERT_TRUE(driver().press(*w, *tasks));
  const auto menu = driver().wait_for_window("zarodownload menu 0");
  ASSERT_TRUE(menu);
  const auto imports = driver().wait_for_node(*menu, NodeRole::menu_item, "Import");
  ASSERT_TRUE(imports);
  ASSERT_TRUE(driver().act(*menu, *imports, widgets::NodeAction::expand));
  const auto sub = driver().wait_for_window("zarodownload menu 1");
  ASSERT_TRUE(sub);
  std::optional<UiNode> text_file;
  ASSERT_TRUE(fixture::wait_until([&] {
    for (const auto& n : driver().nodes(*sub))
      if (n.role == NodeRole::menu_item && n.name.starts_with("From text file")) text_file = n;
    return text_file.has_value();
  }));
  ASSERT_TRUE(driver().press(*sub, *text_file));
  ASSERT_TRUE(bus.wait_open(1)) << bus.log() << log();
  ASSERT_TRUE(bus.answer("file://" + list.string()));

  // The grabber: the volumes in one package, the other two files in another.
  const auto g = driver().wait_for_window("Link grabber");
  ASSERT_TRUE(g) << log();
  ASSERT_TRUE(row(*g, "movie, 2 files")) << log();
  ASSERT_TRUE(row(*g, "movie.part2.rar"));
  const auto various = row(*g, "paper.pdf");
  ASSERT_TRUE(various);
  const auto notes = driver().wait_for_node(*g, NodeRole::check_box, "notes.txt");
  ASSERT_TRUE(notes);
  ASSERT_TRUE(driver().press(*g, *notes));
  ASSERT_TRUE(driver().wait_for_node(*g, NodeRole::check_box, "notes.txt",
                                     [](const UiNode& n) { return !n.checked.value_or(true); }));

  // The paper's package renamed and moved to its own folder.
  ASSERT_TRUE(driver().press(*g, *various));
  const auto name_box = driver().wait_for_node(*g, NodeRole::edit, "Name");
  ASSERT_TRUE(name_box);
  ASSERT_TRUE(driver().set_value(*g, *name_box, "Papers"));
  const auto folder_box = driver().wait_for_node(*g, NodeRole::edit, "Save to");
  ASSERT_TRUE(folder_box);
  const fs::path papers = dir_ / "papers";
  ASSERT_TRUE(driver().set_value(*g, *folder_box, papers.string()));
  ASSERT_TRUE(row(*g, "Papers, 2 files"));
  ASSERT_TRUE(driver().wait_for_node(*g, NodeRole::edit, "Save to",
                                     [&](const UiNode& n) { return n.value == papers.string(); }));
  const auto start = driver().wait_for_node(*g, NodeRole::button, "Start");
  ASSERT_TRUE(start);
  ASSERT_TRUE(driver().press(*g, *start));

  // The ticked links downloaded; the unticked one never added.
  ASSERT_TRUE(fixture::wait_until([&] { return fs::exists(papers / "paper.pdf") && fs::file_size(papers / "paper.pdf") == 7000; },
                                  60s))
      << log();
  EXPECT_FALSE(fs::exists(papers / "notes.txt"));
  Json saved;
  ASSERT_TRUE(fixture::wait_until([&] {
    saved = Json::parse(fixture::read_text_file(dir_ / "downloads.json"), nullptr, false);
    return saved.is_object() && saved["items"].size() == 3;
  }, 60s)) << saved.dump(1);
  std::map<std::string, std::string> package_of;
  for (const Json& item : saved["items"]) {
    EXPECT_EQ(item["url"].get<std::string>().find("notes.txt"), std::string::npos);
    package_of[item["file_name"].get<std::string>()] = item["package"].is_object() ? item["package"].value("name", "") : "";
  }
  EXPECT_EQ(package_of["paper.pdf"], "Papers");
  EXPECT_EQ(package_of["movie.part1.rar"], "movie");
  EXPECT_EQ(package_of["movie.part2.rar"], "movie");
  ASSERT_TRUE(fixture::wait_until([&] {
    for (const Json& item : saved["items"]) {
      const fs::path dest = item["dest"].get<std::string>();
      if (!fs::exists(dest)) return false;
    }
    return true;
  }, 60s)) << saved.dump(1);
  EXPECT_TRUE(driver().wait_for_node(*w, NodeRole::list_option, "movie.part1.rar"));
  EXPECT_FALSE(driver().find_node(*w, NodeRole::list_option, "notes.txt"));
}

}  // namespace link_grabber_program_test
