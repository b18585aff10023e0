// The notification-area icon's events and its menu's clicks, read back from the command channel.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "windows/tray/tray_icon_event.h"
#include "windows/tray/tray_menu.h"

namespace {

using tray::ButtonState;
using tray::IconEventKind;
using tray::PointerButton;
using tray::TrayAction;
using tray::TrayCommand;

// Holds both ends of a command channel, so a test can send through the TrayLink and read what
// arrived. The repaint callback captures `this`, so the object has to stay where it was built. The
// capacity of 1024 exceeds the 400 commands that the threaded test leaves unread until its end.
struct Link {
  Link() {
    auto [tx, rx] = rt::channel<TrayCommand>(1024);
    receiver.emplace(std::move(rx));
    link.emplace(tray::TrayLink{std::move(tx), [this] { ++repaints; }});
  }
  // Drains the channel, so a second call returns just what was sent since the first.
  std::vector<TrayCommand> received() {
    std::vector<TrayCommand> out;
    while (auto c = receiver->try_recv()) out.push_back(*c);
    return out;
  }
  std::optional<rt::Receiver<TrayCommand>> receiver;
  std::optional<tray::TrayLink> link;
  std::atomic<int> repaints = 0;
};

TEST(TrayIcon, OnlyTheLeftButtonsReleaseShowsTheWindow) {
  struct Case {
    const char* name;
    IconEventKind kind;
    PointerButton button;
    ButtonState state;
    bool shows;
  };
  const Case cases[] = {
      {"left release", IconEventKind::Click, PointerButton::Left, ButtonState::Released, true},
      {"left press", IconEventKind::Click, PointerButton::Left, ButtonState::Pressed, false},
      {"right release", IconEventKind::Click, PointerButton::Right, ButtonState::Released, false},
      {"middle release", IconEventKind::Click, PointerButton::Middle, ButtonState::Released, false},
      {"double click", IconEventKind::DoubleClick, PointerButton::Left, ButtonState::Released, false},
      {"pointer moves", IconEventKind::Move, PointerButton::Left, ButtonState::Released, false},
      {"pointer enters", IconEventKind::Enter, PointerButton::Left, ButtonState::Released, false},
      {"pointer leaves", IconEventKind::Leave, PointerButton::Left, ButtonState::Released, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh Link per row keeps the command list and the repaint count from carrying over.
    Link l;
    tray::on_icon_event(*l.link, {c.kind, c.button, c.state, "zarodownload"});
    const auto got = l.received();
    if (c.shows) {
      EXPECT_EQ(got, (std::vector<TrayCommand>{{TrayAction::Show}}));
      EXPECT_EQ(l.repaints, 1);
    } else {
      EXPECT_TRUE(got.empty());
      EXPECT_EQ(l.repaints, 0);
    }
  }
}

// A real click brings both events, and the window must not be asked for twice.
TEST(TrayIcon, AClickPressThenReleaseSendsShowOnce) {
  Link l;
  tray::on_icon_event(*l.link, {IconEventKind::Click, PointerButton::Left, ButtonState::Pressed, "i"});
  tray::on_icon_event(*l.link, {IconEventKind::Click, PointerButton::Left, ButtonState::Released, "i"});
  EXPECT_EQ(l.received(), (std::vector<TrayCommand>{{TrayAction::Show}}));
}

// Tray uses decimal numbers as ids; words do as well here, since a click is matched by its text.
std::vector<tray::FixedEntry> fixed_entries() {
  return {{"show", TrayAction::Show}, {"add-url", TrayAction::AddUrl}, {"exit", TrayAction::Exit}};
}

TEST(TrayMenu, ClicksBecomeTheirCommands) {
  Link l;
  tray::TrayMenu menu(*l.link, fixed_entries());
  menu.set_downloads({{"dl-1", 41}, {"dl-2", 42}});
  struct Case {
    const char* id;
    std::vector<TrayCommand> want;
  };
  const Case cases[] = {
      {"add-url", {{TrayAction::AddUrl}}},
      {"exit", {{TrayAction::Exit}}},
      {"dl-2", {{TrayAction::ShowDownload, 42}}},
      {"unknown", {}},
      {"", {}},
  };
  // The Link is shared by all rows, so the expected count adds up: 1, 2, 3 after the known ids,
  // then still 3 after the unknown and the empty one.
  int repaints = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    menu.dispatch_menu_click(c.id);
    EXPECT_EQ(l.received(), c.want);
    repaints += c.want.empty() ? 0 : 1;
    EXPECT_EQ(l.repaints, repaints);
  }
  // With the list emptied, a click on an entry from the earlier menu finds no download and sends
  // nothing.
  menu.set_downloads({});
  menu.dispatch_menu_click("dl-2");
  EXPECT_TRUE(l.received().empty());
}

TEST(TrayMenu, FixedEntriesWorkWhileTheSubmenuIsRebuilt) {
  Link l;
  tray::TrayMenu menu(*l.link, fixed_entries());
  menu.set_downloads({{"dl-1", 7}});
  std::atomic<bool> stop = false;
  std::thread rebuilder([&] {
    // Each table contains "dl-1" with 7, so a click on it must succeed at any moment of the
    // rebuilding. At n = 1 the id occurs twice, with 7 and then 1, and the expected 7 needs the
    // first row to win.
    for (std::uint64_t n = 0; !stop; ++n) menu.set_downloads({{"dl-1", 7}, {"dl-" + std::to_string(n), n}});
  });
  for (int i = 0; i < 200; ++i) {
    menu.dispatch_menu_click("show");
    menu.dispatch_menu_click("dl-1");
  }
  stop = true;
  // Joined before the assertions: a failed ASSERT leaves the function, and destroying a thread
  // that is still joinable terminates the program.
  rebuilder.join();
  const auto got = l.received();
  // 200 rounds of two clicks, all sent by this thread, so Show and ShowDownload alternate
  // strictly.
  ASSERT_EQ(got.size(), 400U);
  for (std::size_t i = 0; i < got.size(); i += 2) {
    EXPECT_EQ(got[i], (TrayCommand{TrayAction::Show}));
    EXPECT_EQ(got[i + 1], (TrayCommand{TrayAction::ShowDownload, 7}));
  }
}

}  // namespace
