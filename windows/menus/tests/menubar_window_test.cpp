// The menu bar and its menus in a real window in a right-to-left and a CJK language: the titles
// and rows translated, the bar mirrored (the first title at the right end), the menu opening
// leftwards under its title and its submenu opening on the left of it; screenshots of the bar with
// a menu and its submenu open, in the classic and a dark look, kept as artefacts.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "app/actions/run_action.h"
#include "app/app.h"
#include "process/process_values.h"
#include "texts/ui_language.h"
#include "i18n/catalogue.h"
#include "testing/framed.h"
#include "testing/app_host.h"
#include "testing/hand.h"
#include "testing/openbox.h"
#include "ui/tests/controls_window.h"
#include "windows/menus/main_menubar.h"

namespace {

using namespace fixture::ui_names;

// A menu text of `context` ("menubar", "menu") as the shipped catalogue of `code` gives it and the
// menu shows it: its "&" marks the mnemonic and is not shown.
std::string shown_menu_text(std::string_view code, std::string_view context, std::string_view english) {
  std::string text(
      i18n::catalogue().translate_in_context(i18n::catalogue().find_language(code).index, context, english));
  std::erase(text, '&');
  return text;
}

struct Language {
  const char* code;
  bool rtl;
};

class MenubarWindow : public zdtest::ControlsWindow {
 protected:
  MenubarWindow() : ControlsWindow("menubar-window") {}

  struct Span {
    int x = 0, width = 0;
  };
  // A window's left edge and width on the screen, as the X server has them.
  Span on_screen(const UiWindow& w) {
    const std::string g = run_tool({"/usr/bin/xdotool", "getwindowgeometry", "--shell", std::to_string(w.x11_window)});
    const auto field = [&](std::string_view name) {
      const std::size_t at = g.find("\n" + std::string(name) + "=");
      return at == std::string::npos ? -1 : std::atoi(g.c_str() + at + name.size() + 2);
    };
    return {field("X"), field("WIDTH")};
  }
};

std::vector<UiNode> of_role(UiDriver& d, const UiWindow& w, NodeRole role) {
  std::vector<UiNode> out;
  for (const UiNode& n : d.nodes(w)) {
    if (n.role == role) out.push_back(n);
  }
  return out;
}

TEST_F(MenubarWindow, MirroredAndTranslatedWithItsMenuAndSubmenu) {
  for (const Language& l : {Language{"ar", true}, Language{"ja", false}}) {
    const std::string first_title = shown_menu_text(l.code, "menubar", "&Tasks");
    const std::string first_row = shown_menu_text(l.code, "menu", "&Add new download");
    ASSERT_NE(first_row, "Add new download") << "translated in the shipped catalogue";
    for (const bool dark : {false, true}) {
      SCOPED_TRACE(fmt::format("{} {}", l.code, dark ? "dark" : "classic"));
      i18n::set_language_by_code(l.code);
      ASSERT_EQ(i18n::catalogue().language_code(i18n::current_language()), l.code);
      app::App app;
      app::ChosenAction chosen;
      zdtest::ControlsSetup setup{.title = fmt::format("menu bar {}", l.code), .width = 640, .height = 420,
                                  .language = l.code, .right_to_left = l.rtl, .dark = dark};
      show(
          setup, [&](float, float) { menus::main_menubar(app, chosen); },
          [&](UiDriver& d, const UiWindow& w) {
            const auto tasks = d.wait_for_node(w, NodeRole::menubar_item, first_title);
            ASSERT_TRUE(tasks) << "the first title, translated";
            const auto titles = of_role(d, w, NodeRole::menubar_item);
            ASSERT_EQ(titles.size(), 5u);
            const auto rightmost = std::max_element(titles.begin(), titles.end(), [](const UiNode& a, const UiNode& b) {
              return a.rect.x < b.rect.x;
            });
            EXPECT_EQ(rightmost->name == tasks->name, l.rtl) << "the first title at the right end when mirrored";
            // Alt opens the first menu under its title: leftwards from its right edge when mirrored.
            ASSERT_TRUE(d.send_key(w, "Left Alt"));
            const auto level = d.wait_for_window("zarodownload menu 0");
            ASSERT_TRUE(level);
            ASSERT_TRUE(d.wait_for_node(*level, NodeRole::menu_item, first_row, [](const UiNode& n) { return n.focused; }));
            const Span menu = on_screen(*level), window = on_screen(w);
            const float title_left = float(window.x) + tasks->rect.x, title_right = title_left + tasks->rect.width;
            if (l.rtl) {
              EXPECT_NEAR(float(menu.x + menu.width), title_right, 2.0f) << "its right edge under the title's";
            } else {
              EXPECT_NEAR(float(menu.x), title_left, 2.0f) << "its left edge under the title's";
            }
            // The arrow towards the side the submenu opens on opens it: Left when mirrored.
            for (const char* key : {"End", "Up", l.rtl ? "Left" : "Right"}) ASSERT_TRUE(d.send_key(w, key));
            const auto sub = d.wait_for_window("zarodownload menu 1");
            ASSERT_TRUE(sub);
            ASSERT_TRUE(zdtest::wait_for_match(d, *sub, [](const UiNode& n) { return n.focused; }));
            const Span first = on_screen(*level), second = on_screen(*sub);
            if (l.rtl) {
              EXPECT_LT(second.x, first.x) << "the submenu on the left of its menu";
            } else {
              EXPECT_GT(second.x, first.x) << "the submenu on the right of its menu";
            }
            const auto shot = artefacts() / fmt::format("menubar-{}-{}.png", l.code, dark ? "dark" : "classic");
            run_tool({"/usr/bin/import", "-window", "root", "-crop", "680x460+0+0", shot.string()});
            EXPECT_TRUE(std::filesystem::exists(shot));
            ASSERT_TRUE(d.send_key(w, "Escape"));
            ASSERT_TRUE(d.send_key(w, "Escape"));
          });
    }
  }
  i18n::set_language_by_code("en");
}

}  // namespace

namespace {

// The menus under a window manager, which keeps the keyboard focus in the main window while a
// menu is open, as on a desktop.
class ManagedMenubarWindow : public fixture::Framed<MenubarWindow> {
 protected:
  // The menu bar (English unless `language` says otherwise) over an App in a window of its own;
  // `chose` runs for each chosen command.
  void run_menubar(const std::string& title, const Script& script, const std::function<void()>& chose = {},
                   const std::string& language = "en") {
    i18n::set_language_by_code(language);
    app::App app;
    app::ChosenAction chosen;
    zdtest::ControlsSetup setup{.title = title, .width = 640, .height = 420};
    show(
        setup,
        [&](float, float) {
          menus::main_menubar(app, chosen);
          if (chosen.chosen()) {
            chosen = {};
            if (chose) chose();
          }
        },
        script);
  }
};

TEST_F(ManagedMenubarWindow, AHeldClickOnARowChoosesIt) {
  std::atomic<int> picks = 0;
  run_menubar(
      "menu bar held click",
      [&](UiDriver& d, const UiWindow& w) {
        fixture::Hand hand;
        const auto help = d.wait_for_node(w, NodeRole::menubar_item, "Help");
        ASSERT_TRUE(help);
        hand.click_node(w, *help);
        const auto level = d.wait_for_window("zarodownload menu 0");
        ASSERT_TRUE(level);
        const auto about = d.wait_for_node(*level, NodeRole::menu_item, "About ZARO Download");
        ASSERT_TRUE(about);
        hand.click_node(*level, *about);
        EXPECT_TRUE(fixture::wait_until([&] { return picks.load() == 1; }, std::chrono::seconds(10)));
      },
      [&] { ++picks; });
}

}  // namespace

namespace {

// The first level's lit row (the driver reads the highlight as the focus).
std::optional<std::string> lit_row(UiDriver& d, const UiWindow& level) {
  for (const UiNode& n : d.nodes(level))
    if (n.role == NodeRole::menu_item && n.focused) return n.name;
  return std::nullopt;
}

bool level_gone(UiDriver& d) {
  return fixture::wait_until([&] {
    for (const UiWindow& w : d.windows())
      if (w.title == "zarodownload menu 0") return false;
    return true;
  });
}

// The menu bar's titles from left to right on screen.
std::vector<UiNode> titles_on_screen(UiDriver& d, const UiWindow& w) {
  std::vector<UiNode> titles;
  for (const UiNode& n : d.nodes(w))
    if (n.role == NodeRole::menubar_item) titles.push_back(n);
  std::ranges::sort(titles, {}, [](const UiNode& n) { return n.rect.x; });
  return titles;
}

// In a mirrored menu bar Left and Right go to the title on their side on screen, as desktop menu
// bars do, not by reading order.
TEST_F(ManagedMenubarWindow, ArrowsGoToTheTitleOnTheirSideInAMirroredBar) {
  run_menubar(
      "menu bar mirrored arrows",
      [&](UiDriver& d, const UiWindow& w) {
        fixture::Hand hand;
        std::vector<UiNode> titles;
        ASSERT_TRUE(fixture::wait_until([&] { return (titles = titles_on_screen(d, w)).size() >= 3; }));
        const auto open = [](const UiNode& n) { return n.expanded.value_or(false); };
        for (const auto& [key, side] : {std::pair{"Left", 0}, std::pair{"Right", 2}}) {
          SCOPED_TRACE(key);
          hand.click_node(w, titles[1]);
          ASSERT_TRUE(d.wait_for_node(w, NodeRole::menubar_item, titles[1].name, open));
          // The pointer leaves the bar (over a title it would open that title's menu again).
          hand.move_to(w.x + w.width - 20, w.y + w.height - 20);
          hand.key(key);
          EXPECT_TRUE(d.wait_for_node(w, NodeRole::menubar_item, titles[side].name, open))
              << "the title on the " << (side == 0 ? "left" : "right") << " opens; open: " << [&] {
                   std::string out;
                   for (const UiNode& n : titles_on_screen(d, w)) out += n.name + (open(n) ? "* " : " ");
                   return out;
                 }();
          hand.key("Escape");
          EXPECT_TRUE(level_gone(d));
        }
      },
      {}, "ar");
  i18n::set_language_by_code("en");
}

TEST_F(ManagedMenubarWindow, EscapeClosesAMenuJustOpenedByItsTitle) {
  run_menubar("menu bar escape", [&](UiDriver& d, const UiWindow& w) {
        fixture::Hand hand;
        const auto help = d.wait_for_node(w, NodeRole::menubar_item, "Help");
        ASSERT_TRUE(help);
        // The pointer rests on the title, then over the menu.
        for (const bool over_menu : {false, true}) {
          SCOPED_TRACE(over_menu ? "the pointer over the menu" : "the pointer on the title");
          hand.click_node(w, *help);
          const auto level = d.wait_for_window("zarodownload menu 0");
          ASSERT_TRUE(level);
          if (over_menu) hand.move_to(level->x + level->width / 2, level->y + level->height - 8);
          hand.key("Escape");
          EXPECT_TRUE(level_gone(d)) << "the menu closed";
          // Read from a frame drawn after the menu closed (on a loaded machine the last one drawn may
          // be older).
          EXPECT_TRUE(d.wait_for_node(w, NodeRole::menubar_item, "Help", [](const UiNode& n) {
            return !n.expanded.value_or(false);
          })) << "the title no longer open";
        }
      });
}

TEST_F(ManagedMenubarWindow, AMenuOpenedFromTheKeyboardLightsItsFirstRowUnderARestingPointer) {
  run_menubar("menu bar keyboard", [&](UiDriver& d, const UiWindow& w) {
        fixture::Hand hand;
        const auto tasks = d.wait_for_node(w, NodeRole::menubar_item, "Tasks");
        ASSERT_TRUE(tasks);
        // Where the menu opens: the pointer is left resting on its fourth row.
        hand.click_node(w, *tasks);
        const auto level = d.wait_for_window("zarodownload menu 0");
        ASSERT_TRUE(level);
        std::vector<UiNode> rows;
        for (const UiNode& n : d.nodes(*level))
          if (n.role == NodeRole::menu_item) rows.push_back(n);
        ASSERT_GE(rows.size(), 4u);
        hand.key("Escape");
        ASSERT_TRUE(level_gone(d));
        hand.move_to(level->x + int(rows[3].rect.x + rows[3].rect.width / 2),
                     level->y + int(rows[3].rect.y + rows[3].rect.height / 2));
        hand.key("F10");
        const auto opened = d.wait_for_window("zarodownload menu 0");
        ASSERT_TRUE(opened);
        std::optional<std::string> lit;
        ASSERT_TRUE(fixture::wait_until([&] { return (lit = lit_row(d, *opened)).has_value(); }));
        // It stays the first row while the pointer rests (a moved highlight shows within frames).
        EXPECT_FALSE(fixture::wait_until([&] { return lit_row(d, *opened) != rows[0].name; }, std::chrono::seconds(2)))
            << "lit: " << lit_row(d, *opened).value_or("nothing");
        hand.key("Escape");
        EXPECT_TRUE(level_gone(d));
      });
}

}  // namespace

namespace {

// Hiding the window (to the notification area: unmapped) closes its open menu.
TEST_F(ManagedMenubarWindow, HidingTheWindowClosesItsMenu) {
  i18n::set_language_by_code("en");
  struct Case {
    const char* how;
    const char* tool_command;  // xdotool's
    const char* back;
  };
  for (const Case& c : {Case{"hidden", "windowunmap", "windowmap"}}) {
    SCOPED_TRACE(c.how);
    run_menubar(fmt::format("menu bar {}", c.how), [&](UiDriver& d, const UiWindow& w) {
          fixture::Hand hand;
          const auto tasks = d.wait_for_node(w, NodeRole::menubar_item, "Tasks");
          ASSERT_TRUE(tasks);
          hand.click_node(w, *tasks);
          ASSERT_TRUE(d.wait_for_window("zarodownload menu 0"));
          run_tool({"/usr/bin/xdotool", c.tool_command, "--sync", std::to_string(w.x11_window)});
          EXPECT_TRUE(level_gone(d)) << "the menu closed with its window";
          // Shown again, the window has no menu open.
          run_tool({"/usr/bin/xdotool", c.back, "--sync", std::to_string(w.x11_window)});
          hand.move_to_node(w, *tasks);
          EXPECT_FALSE(d.wait_for_window("zarodownload menu 0", std::chrono::milliseconds(500)));
        });
  }
}

}  // namespace
