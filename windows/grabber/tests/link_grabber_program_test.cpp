// The link grabber in the real program on a private X server: a text list of links imported
// through the menu (the open picker answered by the test's portal) shows as packages; one link
// unticked, the other package renamed and sent to a folder of its own, Start adds the ticked links
// to the list and downloads them from nginx; Start on 120 links opens no completion window.
#include <gtest/gtest.h>

#include <algorithm>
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

  // Tasks, Import, From text file..., the open picker answered with `list`: the link grabber.
  std::optional<UiWindow> import_list(picker_test::SessionBus& bus, const UiWindow& main, const fs::path& list) {
    const auto tasks = driver().wait_for_node(main, NodeRole::menubar_item, "Tasks");
    EXPECT_TRUE(tasks) << log();
    if (!tasks || !driver().press(main, *tasks)) return std::nullopt;
    const auto menu = driver().wait_for_window("zarodownload menu 0");
    const auto imports = menu ? driver().wait_for_node(*menu, NodeRole::menu_item, "Import") : std::nullopt;
    if (!imports || !driver().act(*menu, *imports, widgets::NodeAction::expand)) return std::nullopt;
    const auto sub = driver().wait_for_window("zarodownload menu 1");
    if (!sub) return std::nullopt;
    std::optional<UiNode> text_file;
    EXPECT_TRUE(fixture::wait_until([&] {
      for (const auto& n : driver().nodes(*sub))
        if (n.role == NodeRole::menu_item && n.name.starts_with("From text file")) text_file = n;
      return text_file.has_value();
    }));
    if (!text_file || !driver().press(*sub, *text_file)) return std::nullopt;
    EXPECT_TRUE(bus.wait_open(1)) << bus.log() << log();
    EXPECT_TRUE(bus.answer("file://" + list.string()));
    const auto g = driver().wait_for_window("Link grabber");
    EXPECT_TRUE(g) << log();
    return g;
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

  // The grabber: the volumes in one package, the other two files in another.
  const auto g = import_list(bus, *w, list);
  ASSERT_TRUE(g);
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

// Start on 120 grabbed links queues them: their downloads, which end one after another, open no
// "Download complete" window each (nor any), though the setting to show it is on.
TEST_F(LinkGrabberProgram, StartOnManyLinksOpensNoCompletionWindowPerFile) {
  picker_test::SessionBus bus(true);
  if (!bus.ok()) GTEST_SKIP() << "no session bus for the portal";
  fixture::NginxServer nginx;
  fs::create_directories(nginx.root() / "many");
  constexpr int kLinks = 120;
  std::string links;
  for (int i = 0; i < kLinks; ++i) {
    const std::string name = fmt::format("part-{:03}.bin", i);
    fixture::write_text_file(nginx.root() / "many" / name, std::string(1500 + i, 'x'));
    links += nginx.url("/many/" + name) + "\n";
  }
  const fs::path list = dir_ / "links.txt";
  fixture::write_text_file(list, links);
  const fs::path folder = dir_ / "got";
  // The main queue runs 40 at once, so the 120 are done in three rounds.
  const Json queues = Json::array({Json{{"name", "Main download queue"}, {"files_at_once", 40}, {"items", Json::array()}, {"sync", false}},
                                   Json{{"name", "Synchronization queue"}, {"files_at_once", 4}, {"items", Json::array()}, {"sync", true}}});
  write_list({{"show_start_dialog", false}, {"grabber_check", false}, {"show_complete", true}}, Json::array(),
             {{"queues", queues}});
  const auto w = start();
  ASSERT_TRUE(w);
  const auto g = import_list(bus, *w, list);
  ASSERT_TRUE(g);
  const auto package = row(*g, "part");
  ASSERT_TRUE(package) << names(*g);
  ASSERT_TRUE(driver().press(*g, *package));
  const auto folder_box = driver().wait_for_node(*g, NodeRole::edit, "Save to");
  ASSERT_TRUE(folder_box);
  ASSERT_TRUE(driver().set_value(*g, *folder_box, folder.string()));
  ASSERT_TRUE(driver().wait_for_node(*g, NodeRole::edit, "Save to",
                                     [&](const UiNode& n) { return n.value == folder.string(); }));
  ASSERT_TRUE(press(*g, NodeRole::button, "Start"));

  // Counted while the downloads end and once all have: no completion window at any time.
  std::size_t most = 0;
  const auto count_windows = [&] {
    std::size_t open = 0;
    for (const UiWindow& o : driver().windows())
      if (o.title == "Download complete") ++open;
    most = std::max(most, open);
  };
  const auto all_saved = [&] {
    count_windows();
    const Json saved = saved_list();
    if (!saved.is_object() || saved["items"].size() != kLinks) return false;
    return std::ranges::all_of(saved["items"], [](const Json& item) { return item.value("status", "") == "Complete"; });
  };
  ASSERT_TRUE(fixture::wait_until(all_saved, 90s)) << saved_list().dump(1).substr(0, 2000) << log();
  for (int i = 0; i < kLinks; ++i) {
    std::error_code ec;
    EXPECT_EQ(fs::file_size(folder / fmt::format("part-{:03}.bin", i), ec), std::uint64_t(1500 + i)) << i;
  }
  EXPECT_EQ(most, 0U) << "completion windows opened";
}

}  // namespace link_grabber_program_test
