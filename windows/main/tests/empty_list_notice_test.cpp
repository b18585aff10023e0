// The notice where the list shows no row: which of the three it is, where its parts go, and the
// real program on a private X server showing it over an empty list and over an empty view, whose
// links add a download and show every download.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <string>

#include <nlohmann/json.hpp>

#include "testing/list_file.h"
#include "testing/program_test.h"
#include "testing/window_test.h"
#include "windows/main/empty_list_notice.h"

namespace {

using namespace fixture::program_names;
using app::ActionKind;

TEST(EmptyListNotice, TheFirstCaseThatApplies) {
  struct Case {
    bool filtered, view_has, list_empty;
    const char* link;
    ActionKind action;
  } const cases[] = {
      {true, true, false, "Clear all filters", ActionKind::ClearFilters},
      {true, false, false, "Show all downloads", ActionKind::ShowAll},
      {true, false, true, "Add new download", ActionKind::AddUrl},
      {false, false, true, "Add new download", ActionKind::AddUrl},
      {false, false, false, "Show all downloads", ActionKind::ShowAll},
  };
  for (const Case& c : cases) {
    const mainwin::NoticeTexts t = mainwin::notice_texts(c.filtered, c.view_has, c.list_empty);
    EXPECT_EQ(t.link, c.link) << c.filtered << c.view_has << c.list_empty;
    EXPECT_EQ(t.action, c.action);
  }
  EXPECT_EQ(mainwin::notice_texts(false, false, true).title, "No downloads yet");
  EXPECT_EQ(mainwin::notice_texts(false, false, false).title, "No downloads here");
  EXPECT_EQ(mainwin::notice_texts(true, true, false).title, "No downloads match the filters");
}

TEST(EmptyListNotice, PlacedOnTheListsMiddle) {
  // A tall list: 59 above its middle; a short one: 16 under its top.
  const mainwin::NoticePlaces tall = mainwin::notice_places({100, 90, 500, 490});
  EXPECT_EQ(tall.x, 300);
  EXPECT_EQ(tall.circle_y, 290 - 59 + 20);
  EXPECT_EQ(tall.title_y, 290 - 59 + 66);
  EXPECT_EQ(tall.text_y, tall.title_y + 21);
  EXPECT_EQ(tall.link_y, tall.text_y + 27);
  const mainwin::NoticePlaces short_list = mainwin::notice_places({0, 90, 200, 150});
  EXPECT_EQ(short_list.circle_y, 90 + 16 + 20);
}

Json stored_item(std::uint64_t id, const std::string& name) {
  return fixture::stored_download({.id = id,
                                   .url = fmt::format("http://127.0.0.1:9/{}", id),
                                   .dest = "/tmp/" + name,
                                   .size = 1000,
                                   .downloaded = 10});
}

class EmptyListProgram : public fixture::ProgramTest {
 protected:
  EmptyListProgram() : ProgramTest("empty-list", ZD_PROGRAM) {}

  void open(const Json& items, const Json& settings) {
    write_list(settings, items);
    const auto window = start();
    ASSERT_TRUE(window);
    main_ = *window;
  }
  void close() { stop(); }

  UiWindow main_{};
};

TEST_F(EmptyListProgram, LinksAddADownloadOrShowEveryDownload) {
  // An empty list: the link adds a download.
  open(Json::array(), Json{{"always_dark", true}});
  const auto add = driver().wait_for_node(main_, NodeRole::link, "Add new download");
  ASSERT_TRUE(add) << log();
  EXPECT_TRUE(driver().find_node(main_, NodeRole::text, "3 downloads") == std::nullopt);
  run_tool({"/usr/bin/xdotool", "windowfocus", "--sync", std::to_string(main_.x11_window)});
  ASSERT_TRUE(driver().wait_for_node(main_, NodeRole::link, "Add new download"));
  fs::create_directories(fs::path(ZD_WINDOWS_ARTEFACTS));
  run_tool({"/usr/bin/import", "-window", "root", (fs::path(ZD_WINDOWS_ARTEFACTS) / "main-empty-en-dark.png").string()});
  ASSERT_TRUE(driver().press(main_, *add));
  EXPECT_TRUE(fixture::wait_until([&] { return log().find("command AddUrl") != std::string::npos; })) << log();
  close();

  // A view with nothing in it: the link shows every download.
  open(Json::array({stored_item(1, "one.bin")}), Json{{"view", {{"Cat", "Music"}}}});
  const auto all = driver().wait_for_node(main_, NodeRole::link, "Show all downloads");
  ASSERT_TRUE(all) << log();
  ASSERT_TRUE(driver().press(main_, *all));
  EXPECT_TRUE(fixture::wait_until([&] { return !driver().find_node(main_, NodeRole::link, "Show all downloads"); })) << log();
  EXPECT_TRUE(driver().wait_for_node(main_, NodeRole::text, "1 download")) << "the strip counts every download";
}

}  // namespace
