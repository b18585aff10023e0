// The status strip: the count text by the plural rules and with the selection, where the texts
// go, and the real program on a private X server showing how many downloads the picked view
// holds. Screenshots of the window with the strip in two looks are kept as artefacts.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/app.h"
#include "testing/list_file.h"
#include "testing/program_test.h"
#include "testing/window_test.h"
#include "windows/main/status_strip.h"

namespace {

using namespace fixture::program_names;

TEST(StatusStrip, CountsShownDownloadsAndASelectionOfTwoOrMore) {
  struct Case {
    std::size_t shown, selected;
    const char* text;
  } const cases[] = {
      {0, 0, "0 downloads"},  {1, 0, "1 download"},  {1, 1, "1 download"},
      {2, 1, "2 downloads"},  {5, 2, "5 downloads   2 selected"}, {1500, 12, "1500 downloads   12 selected"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mainwin::strip_count_text(c.shown, c.selected), c.text) << c.shown << " " << c.selected;
  }
}

TEST(StatusStrip, SelectionIdsWithoutADownloadAreNotCounted) {
  app::App app;
  for (std::uint64_t id : {1, 2, 3}) {
    app::ListEntry e;
    e.item.id = id;
    e.item.file_name = fmt::format("f{}.bin", id);
    app.items.push_back(std::move(e));
  }
  // Gathered by the strip itself, and from the facts the window gathers for its frame.
  for (const bool frame : {false, true}) {
    const auto texts = [&] {
      if (frame) app.frame_facts = app::list_facts(app);
      const mainwin::StripTexts t = mainwin::strip_texts(app, 3);
      app.frame_facts.reset();
      return t;
    };
    app.selection = {1, 99};
    EXPECT_EQ(texts().count, "3 downloads") << "one download and an id of none";
    app.selection = {1, 3, 99};
    EXPECT_EQ(texts().count, "3 downloads   2 selected");
    EXPECT_EQ(texts().running, std::nullopt) << "nothing runs";
  }
}

TEST(StatusStrip, TextsSitInTheBottomLineBesideEachOther) {
  const mainwin::StripPlaces at = mainwin::strip_places({0, 478, 640, 500});
  EXPECT_EQ(at.count_x, 8);
  EXPECT_EQ(at.count_limit, 320) << "the count ends by the window's middle";
  EXPECT_EQ(at.running_end, 630);
  EXPECT_EQ(at.middle_y, 489);
  // A window narrower than the insets keeps the count's limit at its start.
  const mainwin::StripPlaces narrow = mainwin::strip_places({0, 78, 10, 100});
  EXPECT_GE(narrow.count_limit, narrow.count_x);
}

Json stored_item(std::uint64_t id, const std::string& name, const char* status) {
  return fixture::stored_download({.id = id,
                                   .url = fmt::format("http://127.0.0.1:9/{}", id),
                                   .dest = "/tmp/" + name,
                                   .size = 1000,
                                   .downloaded = std::string_view(status) == "Complete" ? 1000 : 10,
                                   .status = status});
}

class StatusStripProgram : public fixture::ProgramTest {
 protected:
  StatusStripProgram() : ProgramTest("status-strip", ZD_PROGRAM) {}

  // The program over a list of two stopped downloads and one complete one.
  void open(const Json& settings) {
    write_list(settings, Json::array({stored_item(1, "alpha.zip", "Stopped"), stored_item(2, "beta.iso", "Stopped"),
                                      stored_item(3, "gamma.pdf", "Complete")}));
    const auto window = start();
    ASSERT_TRUE(window);
    main_ = *window;
  }
  void close() { stop(); }

  // The strip's count line once it reads `text`.
  std::optional<UiNode> count_line(std::string_view text) {
    return driver().wait_for_node(main_, NodeRole::text, text,
                                  [](const UiNode& n) { return n.author_id == "strip-left"; });
  }

  UiWindow main_{};
};

TEST_F(StatusStripProgram, CountsWhatThePickedViewShows) {
  {
    open({});
    const auto all = count_line("3 downloads");
    ASSERT_TRUE(all) << log();
    // In the bottom strip, in the window's start half (the X server tells its size).
    const std::string geometry =
        run_tool({"/usr/bin/xdotool", "getwindowgeometry", "--shell", std::to_string(main_.x11_window)});
    const auto field = [&](std::string_view name) {
      const std::size_t at = geometry.find("\n" + std::string(name) + "=");
      return at == std::string::npos ? 0 : std::atoi(geometry.c_str() + at + name.size() + 2);
    };
    const int width = field("WIDTH"), height = field("HEIGHT");
    ASSERT_GT(width, 0) << geometry;
    EXPECT_GT(all->rect.y, height - 22.0) << "at 100 %, in the bottom 22 points";
    EXPECT_LT(all->rect.y + all->rect.height, height);
    EXPECT_NEAR(all->rect.x, 8, 2);
    EXPECT_LT(all->rect.x + all->rect.width, width / 2.0 + 1);
    const auto finished = driver().wait_for_node(main_, NodeRole::tree_row, "Finished (1)");
    ASSERT_TRUE(finished) << log();
    ASSERT_TRUE(driver().press(main_, *finished));
    EXPECT_TRUE(count_line("1 download")) << "the finished view holds one";
    const auto unfinished = driver().wait_for_node(main_, NodeRole::tree_row, "Unfinished (2)");
    ASSERT_TRUE(unfinished);
    ASSERT_TRUE(driver().press(main_, *unfinished));
    EXPECT_TRUE(count_line("2 downloads"));
    close();
  }
}

class StatusStripLooks : public StatusStripProgram, public testing::WithParamInterface<fixture::WindowLook> {};

TEST_P(StatusStripLooks, Screenshot) {
  const bool dark = GetParam().dark;
  open({{"always_dark", dark}});
  ASSERT_TRUE(count_line("3 downloads")) << log();
  // Focused, as a desktop shows it (and drawn again).
  run_tool({"/usr/bin/xdotool", "windowfocus", "--sync", std::to_string(main_.x11_window)});
  ASSERT_TRUE(count_line("3 downloads")) << log();
  const fs::path shot = fs::path(ZD_WINDOWS_ARTEFACTS) / fmt::format("main-strip-en-{}.png", dark ? "dark" : "classic");
  fs::create_directories(shot.parent_path());
  ASSERT_TRUE(driver().screenshot(main_, shot));
  EXPECT_GT(fs::exists(shot) ? fs::file_size(shot) : 0, 1000u);
}
INSTANTIATE_TEST_SUITE_P(Looks, StatusStripLooks, testing::ValuesIn(fixture::looks({"en"})), fixture::look_name);

}  // namespace
