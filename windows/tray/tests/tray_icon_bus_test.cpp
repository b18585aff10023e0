// The notification-area icon on a private session bus with a watcher stand-in, read and clicked as
// a panel would: it registers, its menu lists the entries in order with their states, a left click
// and the menu's clicks arrive as commands, the submenu of downloads follows the list.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "testing/status_bus.h"
#include "windows/tray/tray.h"

namespace {

using namespace std::chrono_literals;
using tray::TrayAction;

// The test's language: English, or English in brackets once `bracketed` is set.
std::atomic<bool> bracketed = false;
// The flag is read at each call, so a Tray built with this callback changes language when
// `bracketed` flips before retranslate().
std::string same_text(std::string_view english) {
  return bracketed ? "[" + std::string(english) + "]" : std::string(english);
}
std::string marked_text(std::string_view english) { return "[" + std::string(english) + "]"; }
bool left_to_right() { return false; }

// Static because build() receives a pointer to it. The size is a 16 by 16 image at four bytes a
// pixel, 1024 bytes, and has to agree with the side of 16 passed beside it.
const std::vector<std::uint8_t>& pixels() {
  static const std::vector<std::uint8_t> p(16 * 16 * 4, 0x80);
  return p;
}

// Starts the bus before the icon, since the icon registers on it. A failure leaves `icon` null or
// `name` empty instead of throwing, so a test asserts bus.ok(), icon and name before it uses the
// helpers, which dereference `icon` unchecked.
struct IconOnBus {
  explicit IconOnBus(bool host, bool limiter_on = false) : bus(ZD_TESTING_DIR "/status_watcher.py", host) {
    if (!bus.ok()) return;
    icon = tray::Tray::build({[this] { ++repaints; }, &same_text, &left_to_right, "Zaro Download 0.5.2", &pixels(),
                              16, limiter_on});
    if (icon) name = bus.wait_item().value_or("");
  }
  // Waits for the next command the icon sent.
  std::optional<tray::TrayCommand> command() {
    // next_command() does not block, so it is polled: 3000 rounds of 10 ms give at least 30 s. A
    // command that never comes ends as nullopt and fails the comparison instead of hanging the
    // test.
    for (int i = 0; i < 3000; ++i) {
      if (auto c = icon->next_command()) return c;
      std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
  }
  // A failed read gives an empty entry, so a predicate passed to wait_menu has to cope with labels
  // that are not there.
  fixture::PanelEntry menu() { return bus.menu(name).value_or(fixture::PanelEntry{}); }
  // Waits until the menu as the panel reads it satisfies `test`.
  template <class F>
  bool wait_menu(F test) {
    // Each round reads the menu over the bus again, because a change made in the icon reaches the
    // panel's side some time later.
    for (int i = 0; i < 3000; ++i) {
      if (test(menu())) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  // The order of these members matters: they are destroyed from the last to the first, so the icon
  // goes while the bus and the counter its repaint callback increments still exist.
  fixture::StatusBus bus;
  std::atomic<int> repaints = 0;
  std::unique_ptr<tray::Tray> icon;
  std::string name;
};

using fixture::by_label;

TEST(TrayIconBus, RegistersWithTheWatcherAndListsItsMenu) {
  IconOnBus t(true);
  ASSERT_TRUE(t.bus.ok()) << "no private bus";
  ASSERT_TRUE(t.icon) << t.bus.watcher_log();
  ASSERT_FALSE(t.name.empty()) << "the icon did not register";
  EXPECT_TRUE(t.icon->icon_visible());

  const auto menu = t.menu();
  std::vector<std::string> top;
  // Separators become "-", so one comparison covers both order and grouping. Only the top level is
  // walked: "Turn on" and "Turn off" are children of "Speed Limiter" and do not belong in the
  // list.
  for (const auto& e : menu.children) top.push_back(e.type == "separator" ? "-" : e.label);
  EXPECT_EQ(top, (std::vector<std::string>{"Open Zaro Download", "-", "Add new download", "Add batch download",
                                           "Downloads in progress", "-", "Speed Limiter", "Scheduler",
                                           "Start main download queue", "Stop main download queue", "Options", "-",
                                           "Exit"}));
  const auto* downloads = by_label(menu, "Downloads in progress");
  ASSERT_NE(downloads, nullptr);
  EXPECT_TRUE(downloads->submenu);
  EXPECT_FALSE(downloads->enabled) << "no downloads: disabled";
  // by_label also finds entries inside a submenu. The limiter is off by default here, so "Turn
  // off" carries the check.
  const auto* on = by_label(menu, "Turn on");
  const auto* off = by_label(menu, "Turn off");
  ASSERT_TRUE(on && off);
  EXPECT_EQ(on->toggle_state, 0);
  EXPECT_EQ(off->toggle_state, 1);

  const auto tip = t.bus.tooltip(t.name);
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->first, "Zaro Download 0.5.2");
}

TEST(TrayIconBus, ClicksArriveAsCommands) {
  IconOnBus t(true);
  ASSERT_TRUE(t.bus.ok() && t.icon && !t.name.empty());
  ASSERT_TRUE(t.bus.activate(t.name));
  EXPECT_EQ(t.command(), (tray::TrayCommand{TrayAction::Show}));
  EXPECT_GT(t.repaints.load(), 0);

  // One read serves all the clicks below, since nothing in this test changes the menu and the
  // entry ids stay the same.
  const auto menu = t.menu();
  const struct {
    const char* label;
    TrayAction action;
  } cases[] = {{"Open Zaro Download", TrayAction::Show}, {"Add new download", TrayAction::AddUrl},
               {"Add batch download", TrayAction::Batch}, {"Turn on", TrayAction::LimiterOn},
               {"Turn off", TrayAction::LimiterOff},      {"Scheduler", TrayAction::Scheduler},
               {"Start main download queue", TrayAction::StartQueue}, {"Stop main download queue", TrayAction::StopQueue},
               {"Options", TrayAction::Options},          {"Exit", TrayAction::Exit}};
  // One command is taken per click, so a wrong or surplus command shows up at this row or shifts
  // the next one.
  for (const auto& c : cases) {
    const auto* e = by_label(menu, c.label);
    ASSERT_NE(e, nullptr) << c.label;
    ASSERT_TRUE(t.bus.click(t.name, e->id)) << c.label;
    EXPECT_EQ(t.command(), (tray::TrayCommand{c.action})) << c.label;
  }
  // A separator or a submenu sends nothing: the next command is the one clicked after them.
  ASSERT_TRUE(t.bus.click(t.name, menu.children[1].id));
  ASSERT_TRUE(t.bus.click(t.name, by_label(menu, "Speed Limiter")->id));
  ASSERT_TRUE(t.bus.activate(t.name));
  EXPECT_EQ(t.command(), (tray::TrayCommand{TrayAction::Show}));
  // The channel is empty after that Show, so the two silent clicks did not send something late
  // either.
  EXPECT_EQ(t.icon->next_command(), std::nullopt);
}

TEST(TrayIconBus, DownloadsSubmenuFollowsTheList) {
  IconOnBus t(true);
  ASSERT_TRUE(t.bus.ok() && t.icon && !t.name.empty());
  // One character over the limit of 48, so the label is expected as 48 characters and an ellipsis.
  const std::string long_name(49, 'x');
  t.icon->set_downloads({{7, "Tom & Jerry_1.mp4"}, {9, long_name}});
  ASSERT_TRUE(t.wait_menu([](const fixture::PanelEntry& m) {
    const auto* d = by_label(m, "Downloads in progress");
    return d != nullptr && d->enabled && d->children.size() == 2;
  }));
  const auto menu = t.menu();
  const auto* d = by_label(menu, "Downloads in progress");
  EXPECT_EQ(d->children[0].label, "Tom & Jerry__1.mp4") << "the underscore is doubled, not an access key";
  EXPECT_EQ(d->children[1].label, std::string(48, 'x') + "\u2026");
  // A click names the menu entry, while the command has to carry the download's own id: 9 for the
  // second row, not its position 1.
  ASSERT_TRUE(t.bus.click(t.name, d->children[1].id));
  EXPECT_EQ(t.command(), (tray::TrayCommand{TrayAction::ShowDownload, 9}));

  // An empty list has to take the entries away and disable the submenu again, as it was when
  // built.
  t.icon->set_downloads({});
  ASSERT_TRUE(t.wait_menu([](const fixture::PanelEntry& m) {
    const auto* e = by_label(m, "Downloads in progress");
    return e != nullptr && !e->enabled && e->children.empty();
  }));
}

TEST(TrayIconBus, MenuStatesAndLanguageFollowTheApplication) {
  IconOnBus t(true, true);
  ASSERT_TRUE(t.bus.ok() && t.icon && !t.name.empty());
  const auto first = t.menu();
  ASSERT_NE(by_label(first, "Turn on"), nullptr);
  EXPECT_EQ(by_label(first, "Turn on")->toggle_state, 1);
  // Each setter pushes the menu by itself, so a read between the two can show the first change
  // alone. The wait below asks for both.
  t.icon->set_limiter(false);
  t.icon->set_queue_running(true);
  ASSERT_TRUE(t.wait_menu([](const fixture::PanelEntry& m) {
    const auto* on = by_label(m, "Turn on");
    const auto* start = by_label(m, "Start main download queue");
    return on != nullptr && on->toggle_state == 0 && start != nullptr && !start->enabled &&
           by_label(m, "Stop main download queue")->enabled;
  }));
  t.icon->set_downloads({{3, "a.zip"}});
  bracketed = true;
  // The translate callback runs inside this call, so the flag can be reset right after it and the
  // later tests see plain English.
  t.icon->retranslate();
  bracketed = false;
  ASSERT_TRUE(t.wait_menu([](const fixture::PanelEntry& m) {
    return by_label(m, "[Exit]") != nullptr && by_label(m, "[Turn off]") != nullptr &&
           by_label(m, "[Downloads in progress]") != nullptr && by_label(m, "a.zip") != nullptr;
  })) << "fixed texts in the new language, download entries keep their labels";
}

TEST(TrayIconBus, VisibleOnlyWithAHost) {
  {
    // The inner scope ends this icon and its bus before the second pair starts.
    IconOnBus t(false);
    ASSERT_TRUE(t.bus.ok() && t.icon && !t.name.empty());
    EXPECT_FALSE(t.icon->icon_visible()) << "a watcher without a host shows nothing";
  }
  IconOnBus t(true);
  ASSERT_TRUE(t.bus.ok() && t.icon && !t.name.empty());
  ::setenv("VORQ_TEST_TRAY_VISIBLE", "0", 1);
  // The variable is read at each call of icon_visible(), so it overrides an icon that already
  // exists: "0" hides it although the host is there.
  EXPECT_FALSE(t.icon->icon_visible());
  ::setenv("VORQ_TEST_TRAY_VISIBLE", "1", 1);
  EXPECT_TRUE(t.icon->icon_visible());
  ::unsetenv("VORQ_TEST_TRAY_VISIBLE");
}

TEST(TrayIconBus, TooltipChangesAtMostOnceASecond) {
  IconOnBus t(true);
  ASSERT_TRUE(t.bus.ok() && t.icon && !t.name.empty());
  // Built with its tooltip just now: a change within the second waits for the next call after it.
  t.icon->set_tooltip("Zaro Download 0.5.2\n1 downloading");
  // The second part is the text after the first line break. The built tooltip has a single line
  // and the change was dropped, so it is still empty.
  EXPECT_EQ(t.bus.tooltip(t.name)->second, "");
  std::optional<std::pair<std::string, std::string>> tip;
  for (int i = 0; i < 3000; ++i) {
    // The call is repeated because a dropped text is not kept for later. Once a second has passed
    // since the build, one call goes through, and the following ones with the same text change
    // nothing.
    t.icon->set_tooltip("Zaro Download 0.5.2\n2 downloading");
    tip = t.bus.tooltip(t.name);
    if (tip && tip->second == "2 downloading") break;
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->first, "Zaro Download 0.5.2");
  EXPECT_EQ(tip->second, "2 downloading");
}

TEST(TrayIconBus, NoBusNoIcon) {
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
  // Nothing listens at that address, so the platform icon cannot be created and build() gives null
  // instead of a Tray without an icon.
  const auto icon = tray::Tray::build({{}, &marked_text, &left_to_right, "Zaro Download", &pixels(), 16, false});
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  EXPECT_EQ(icon, nullptr);
}

}  // namespace
