// The real program on a private X server with Chromium beside it: a link dragged from a page onto
// the main window and another onto the floating drop target both enter the list; the drop target
// lights up while the drag is over it, shows its tooltip when the pointer rests on it, moves with a
// drag and stores its place, and its menu hides it; under a window manager the menu hides the
// tooltip while it is open; a place saved off the screen opens it wholly on the screen. Screenshots of the drop target, its tooltip
// and its menu in English, Arabic and Japanese, light and dark, are kept as artefacts; a double
// click on the drop target brings a hidden main window back.
#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/child_process.h"
#include "texts/ui_language.h"
#include "testing/chromium.h"
#include "testing/hand.h"
#include "testing/openbox.h"
#include "testing/ui_driver.h"
#include "testing/program_test.h"
#include "testing/program_window.h"
#include "testing/window_test.h"
#include "ui/tests/x_window_test.h"

namespace {

using namespace fixture::program_names;

constexpr const char* kTargetTitle = "Zaro Download drop target";
// The drop target's place (points = pixels at 100 %) and the main window's.
constexpr int kTargetX = 1000, kTargetY = 600;
constexpr int kMainX = 20, kMainY = 450;

class DropProgram : public fixture::ProgramTest {
 protected:
  DropProgram() : ProgramTest("drop-program", ZD_PROGRAM) {}

  void write_settings(const Json& extra) {
    Json settings{{"show_start_dialog", false},
                  {"drop_target", true},
                  {"drop_target_pos", {kTargetX, kTargetY}},
                  {"window", {kMainX, kMainY, 700, 300}}};
    if (extra.is_object()) settings.update(extra);
    write_list(settings);
  }

  // Starts the program; the drop target's window once it drew.
  std::optional<UiWindow> open(const std::vector<std::string>& env = {}, const std::vector<std::string>& args = {}) {
    const auto target = start(env, args, kTargetTitle);
    if (target) main_ = driver().wait_for_window(fixture::kMainTitle);
    if (target && !main_) ADD_FAILURE() << "no main window\n" << log();
    return target;
  }

  bool saved_url(const std::string& url) {
    const Json list = saved_list();
    if (list.is_discarded()) return false;
    for (const Json& item : list["items"]) {
      if (item.value("url", "") == url) return true;
    }
    return false;
  }

  // A pixel of a window's screenshot as ImageMagick names it ("srgb(...)").
  std::string pixel(const UiWindow& w, const fs::path& png, int x, int y) {
    if (!driver().screenshot(w, png)) return {};
    return run_tool({"/usr/bin/convert", png.string(), "-format", fmt::format("%[pixel:p{{{},{}}}]", x, y), "info:"});
  }

  std::string display() const { return xvfb_->display(); }

  // Rests the pointer on the drop target, coming from elsewhere so that the window sees it arrive;
  // the tooltip's window, which says `text`, once it opened.
  std::optional<UiWindow> rest_on_target(const std::string& text) {
    const std::string d = display();
    fixture::xdotool(d, {"mousemove", "5", "795"});
    fixture::xdotool(d, {"mousemove", std::to_string(kTargetX + 28), std::to_string(kTargetY + 28)});
    auto tip = driver().wait_for_window("zarodownload tooltip");
    if (tip) {
      EXPECT_TRUE(driver().wait_for_node(*tip, NodeRole::text, text));
    }
    return tip;
  }

  // A screenshot once the window shows what it drew: a window just mapped is black for a moment.
  // The picture is taken in the test's own folder and copied to `png` once it shows something, so
  // a half-written or failed shot never reaches the artefacts; ImageMagick's warnings (it prints
  // them where the mean would be) count as not painted yet.
  bool painted_screenshot(const UiWindow& w, const fs::path& png) {
    const fs::path shot = dir_ / "shot.png";
    std::string mean;
    const bool painted = wait_until(
        [&] {
          if (!driver().screenshot(w, shot)) return false;
          mean = run_tool({"/usr/bin/convert", shot.string(), "-format", "%[fx:mean]", "info:"});
          char* end = nullptr;
          const double value = std::strtod(mean.c_str(), &end);
          return end != mean.c_str() && value > 0.05;
        },
        15s);
    if (!painted) {
      ADD_FAILURE() << "the window " << w.title << " never showed a painted picture; the last mean: " << mean;
      return false;
    }
    std::error_code ec;
    fs::copy_file(shot, png, fs::copy_options::overwrite_existing, ec);
    return !ec;
  }

  std::optional<UiWindow> main_;
};

TEST_F(DropProgram, LinksDroppedOnTheMainWindowAndTheDropTargetEnterTheList) {
  if (!fixture::Chromium::available()) GTEST_SKIP() << "Chromium is missing";
  // Links go straight into the list: the file-information window a dropped link opens otherwise
  // would stand over the page the second drag starts from (as does the progress window of the
  // download it starts, closed below).
  write_settings({{"show_start_dialog", false}});
  const auto target = open();
  ASSERT_TRUE(target) << log();
  ASSERT_TRUE(main_);

  const fs::path page = dir_ / "links.html";
  fixture::write_text_file(page,
                           "<html><head><title>links</title></head><body style='margin:0'>"
                           "<a href='http://127.0.0.1:9/main-drop.bin' style='display:block;height:250px;"
                           "font-size:40px;background:#cde'>onto the main window</a>"
                           "<a href='http://127.0.0.1:9/target-drop.bin' style='display:block;height:250px;"
                           "font-size:40px;background:#edc'>onto the drop target</a></body></html>");
  fixture::Chromium browser(display(), "file://" + page.string(), {0, 0, 760, 420});
  Display* x = XOpenDisplay(display().c_str());
  ASSERT_NE(x, nullptr);
  const Atom selection = XInternAtom(x, "XdndSelection", False);
  const auto dragging = [&] { return XGetSelectionOwner(x, selection) != None; };
  const auto released = [&] {
    fixture::xdotool(display(), {"mouseup", "1"});
    return wait_until([&] { return !dragging(); }, 10s);
  };

  // Onto the main window: the link is added to the list.
  ASSERT_TRUE(fixture::press_and_drag(display(), 300, 160, kMainX + 350, kMainY + 150, dragging)) << "no drag began";
  fixture::xdotool(display(), {"mousemove", std::to_string(kMainX + 352), std::to_string(kMainY + 152)});
  ASSERT_TRUE(released());
  EXPECT_TRUE(driver().wait_for_node(*main_, NodeRole::list_option, "main-drop.bin")) << log();
  const auto shows_progress = [&](const UiWindow& w) { return w.title.find("main-drop.bin") != std::string::npos; };
  if (wait_until([&] { return std::ranges::any_of(driver().windows(), shows_progress); }, 10s)) {
    for (const auto& w : driver().windows()) {
      if (!shows_progress(w)) continue;
      if (const auto cancel = driver().wait_for_node(w, NodeRole::button, "Cancel")) driver().press(w, *cancel);
    }
    EXPECT_TRUE(wait_until([&] { return std::ranges::none_of(driver().windows(), shows_progress); }, 20s));
  }

  // Onto the drop target: it lights up while the drag is over it, and the link is added too.
  const fs::path shots = fs::path(ZD_DROPTARGET_ARTEFACTS);
  fs::create_directories(shots);
  const std::string idle = pixel(*target, dir_ / "idle.png", 4, 28);
  ASSERT_FALSE(idle.empty());
  ASSERT_TRUE(fixture::press_and_drag(display(), 300, 410, kTargetX + 28, kTargetY + 28, dragging)) << "no drag began";
  std::string lit;
  EXPECT_TRUE(wait_until(
      [&] {
        fixture::xdotool(display(), {"mousemove", std::to_string(kTargetX + 28 + (lit.size() % 2)), std::to_string(kTargetY + 28)});
        lit = pixel(*target, shots / "drop-target-hover.png", 4, 28);
        return !lit.empty() && lit != idle;
      },
      20s))
      << "the face never lit up: " << idle;
  ASSERT_TRUE(released());
  EXPECT_TRUE(driver().wait_for_node(*main_, NodeRole::list_option, "target-drop.bin")) << log();
  EXPECT_TRUE(wait_until([&] { return pixel(*target, dir_ / "after.png", 4, 28) == idle; }, 10s)) << "still lit";
  EXPECT_TRUE(wait_until([&] { return saved_url("http://127.0.0.1:9/main-drop.bin") &&
                                      saved_url("http://127.0.0.1:9/target-drop.bin"); }, 15s))
      << fixture::read_text_file(dir_ / "downloads.json");
  XCloseDisplay(x);
}

// Under a window manager: the file-information window a link dropped from the browser opens takes
// the keyboard from the browser the drag came from (the drop was the user's last act), so what is
// typed next goes into its field and not into the page.
TEST_F(DropProgram, TheWindowADroppedLinkOpensTakesTheKeyboardFromTheBrowser) {
  if (!fixture::Chromium::available() || !fixture::Openbox::available()) GTEST_SKIP() << "Chromium or openbox is missing";
  fixture::Openbox openbox;
  write_settings({{"show_start_dialog", true}});
  ASSERT_TRUE(open()) << log();
  ASSERT_TRUE(main_);

  const fs::path page = dir_ / "link.html";
  fixture::write_text_file(page,
                           "<html><head><title>links</title></head><body style='margin:0'>"
                           "<a href='http://127.0.0.1:9/focus-drop.bin' style='display:block;height:400px;"
                           "font-size:40px;background:#cde'>drag me</a><input id='box' autofocus></body></html>");
  fixture::Chromium browser(display(), "file://" + page.string(), {0, 0, 760, 420});
  Display* x = XOpenDisplay(display().c_str());
  ASSERT_NE(x, nullptr);
  const Atom selection = XInternAtom(x, "XdndSelection", False);
  const auto dragging = [&] { return XGetSelectionOwner(x, selection) != None; };
  // The browser is the window in use when the drag begins: the window manager gave it the focus
  // for the press that starts the drag.
  ASSERT_TRUE(fixture::press_and_drag(display(), 300, 160, main_->x + 350, main_->y + 150, dragging)) << "no drag began";
  fixture::xdotool(display(), {"mousemove", std::to_string(main_->x + 352), std::to_string(main_->y + 152)});
  fixture::xdotool(display(), {"mouseup", "1"});
  ASSERT_TRUE(wait_until([&] { return !dragging(); }, 10s));

  auto info = driver().wait_for_window("Download File Info");
  ASSERT_TRUE(info) << log();
  const auto an_edit = [&](const std::function<bool(const UiNode&)>& holds) {
    return wait_until(
        [&] { return std::ranges::any_of(driver().nodes(*info), [&](const UiNode& n) { return n.role == NodeRole::edit && holds(n); }); },
        20s);
  };
  ASSERT_TRUE(an_edit([](const UiNode& n) { return n.value == "http://127.0.0.1:9/focus-drop.bin"; }))
      << "the dropped link is not in the window";
  const auto focused_window = [&] {
    for (const UiWindow& w : driver().windows())
      if (w.active) return w.title;
    return std::string();
  };
  EXPECT_TRUE(wait_until([&] { return focused_window() == "Download File Info"; }, 10s))
      << "the window with the keyboard: '" << focused_window() << "'";
  Window with_focus = None;
  int revert = 0;
  XGetInputFocus(x, &with_focus, &revert);
  EXPECT_EQ(with_focus, Window(info->x11_window)) << "the X focus is elsewhere";

  // Typed keys reach the window's focused field.
  fixture::Hand hand;
  hand.type("#typed");
  EXPECT_TRUE(an_edit([](const UiNode& n) { return n.focused && n.value.ends_with("#typed"); }))
      << "the typed text went elsewhere";
  const fs::path shots = fs::path(ZD_DROPTARGET_ARTEFACTS);
  fs::create_directories(shots);
  EXPECT_TRUE(painted_screenshot(*info, shots / "drop-file-info-focused.png"));
  XCloseDisplay(x);
}

TEST_F(DropProgram, TheDropTargetShowsItsTooltipMovesAndItsMenuHidesIt) {
  write_settings(Json::object());
  const auto target = open();
  ASSERT_TRUE(target) << log();
  const std::string d = display();
  // Resting on it shows the tooltip in a window of its own.
  const auto tip = rest_on_target("Drag links here to download them");
  ASSERT_TRUE(tip) << log();

  // A drag of the window itself: it follows the pointer, and its new place is stored.
  const auto moved = [&] {
    // Where the drag began is read from the pointer as the window sees the press: on a loaded
    // machine the first step of the move may already be there (one step off at most).
    const Json pos = saved_settings()["drop_target_pos"];
    return pos.is_array() && pos.size() == 2 && std::abs(pos[0].get<int>() - (kTargetX + 100)) <= 10 &&
           std::abs(pos[1].get<int>() - (kTargetY - 100)) <= 10;
  };
  // A window that never moved saw no press (on a loaded machine the press can come while the
  // tooltip is still being placed): the drag is made again from the start, as a user would.
  for (int attempt = 0; attempt < 3 && !moved(); ++attempt) {
    if (attempt > 0) {
      fixture::xdotool(d, {"mouseup", "1"});
      fixture::xdotool(d, {"mousemove", std::to_string(kTargetX + 28), std::to_string(kTargetY + 28)});
    }
    fixture::xdotool(d, {"mousedown", "1"});
    for (int i = 1; i <= 10; ++i) {
      fixture::xdotool(d, {"mousemove", std::to_string(kTargetX + 28 + 10 * i), std::to_string(kTargetY + 28 - 10 * i)});
      std::this_thread::sleep_for(30ms);
    }
    (void)wait_until(
        [&] {
          fixture::xdotool(d, {"mousemove", std::to_string(kTargetX + 128), std::to_string(kTargetY - 72)});
          return moved();
        },
        8s);
  }
  ASSERT_TRUE(moved()) << saved_settings()["drop_target_pos"].dump();
  fixture::xdotool(d, {"mouseup", "1"});

  // Its menu: a secondary click opens it; "Hide drop target" closes the window and stores the setting.
  fixture::xdotool(d, {"click", "3"});
  const auto menu = driver().wait_for_window("zarodownload menu 0");
  ASSERT_TRUE(menu) << log();
  for (const char* row : {"Show Zaro Download", "Add new download"}) {
    EXPECT_TRUE(driver().wait_for_node(*menu, NodeRole::menu_item, row)) << row;
  }
  const auto hide = driver().wait_for_node(*menu, NodeRole::menu_item, "Hide drop target");
  ASSERT_TRUE(hide);
  ASSERT_TRUE(driver().press(*menu, *hide));
  EXPECT_TRUE(wait_until([&] { return saved_settings()["drop_target"] == Json(false); }, 15s)) << saved_settings().dump();
  EXPECT_TRUE(wait_until(
      [&] {
        for (const auto& w : driver().windows()) {
          if (w.title == kTargetTitle) return false;
        }
        return true;
      },
      15s));
  EXPECT_EQ(saved_settings()["drop_target_pos"], Json({kTargetX + 100, kTargetY - 100})) << "the place stays stored";
}

// In a right-to-left language the drop target's menu reads from the right, as the main window's
// menus do: it opens leftwards from the pointer, its rows laid out from the right. It opened
// rightwards with its rows read from the left.
TEST_F(DropProgram, ItsMenuReadsFromTheRightInARightToLeftLanguage) {
  write_settings({{"language", "ar"}});
  const auto target = open();
  ASSERT_TRUE(target) << log();
  const std::string d = display();
  const int px = kTargetX + 28, py = kTargetY + 28;
  fixture::xdotool(d, {"mousemove", "5", "795"});
  fixture::xdotool(d, {"mousemove", std::to_string(px), std::to_string(py)});
  fixture::xdotool(d, {"click", "3"});
  const auto menu = driver().wait_for_window("zarodownload menu 0");
  ASSERT_TRUE(menu) << log();
  // Where it stands once drawn with its rows.
  std::optional<UiWindow> shown;
  ASSERT_TRUE(wait_until([&] {
    for (const UiWindow& w : driver().windows())
      if (w.key == menu->key && w.frames > 2 && w.width > 0) shown = w;
    return shown && std::ranges::any_of(driver().nodes(*shown), [](const UiNode& n) { return n.role == NodeRole::menu_item; });
  })) << names(*menu);
  EXPECT_NEAR(shown->x + shown->width, px, 4) << "its right edge at the pointer: it spans " << shown->x << ".."
                                              << shown->x + shown->width;
  EXPECT_LT(shown->x, px);
  fixture::xdotool(d, {"key", "Escape"});
}

// Under a window manager, as on a desktop: the drop target's menu hides its tooltip, which stays
// hidden while the menu is open, so a held click on the row the tooltip stood over chooses it.
class FramedDropTarget : public fixture::FramedProgramTest {
 protected:
  FramedDropTarget() : FramedProgramTest("framed-drop-target", ZD_PROGRAM) {}
  bool tooltip_shown() {
    return std::ranges::any_of(driver().windows(), [](const UiWindow& w) { return w.title == "zarodownload tooltip"; });
  }
};

TEST_F(FramedDropTarget, ItsMenuHidesTheTooltipUntilItCloses) {
  write_list({{"drop_target", true}, {"drop_target_pos", {kTargetX, kTargetY}}, {"window", {kMainX, kMainY, 700, 300}},
              {"helpers_asked", true}});
  ASSERT_TRUE(start({}, {}, kTargetTitle)) << log();
  fixture::Hand& hand = *hand_;
  hand.move_to(5, 795);
  hand.move_to(kTargetX + 28, kTargetY + 28);
  ASSERT_TRUE(wait_until([&] { return tooltip_shown(); })) << "the pointer rests on the drop target";
  hand.click(kTargetX + 28, kTargetY + 28, std::chrono::milliseconds(120), 3);
  const auto menu = driver().wait_for_window("zarodownload menu 0");
  ASSERT_TRUE(menu) << log();
  EXPECT_TRUE(gone("zarodownload tooltip")) << "the tooltip stayed over the menu";
  const auto add = driver().wait_for_node(*menu, NodeRole::menu_item, "Add new download");
  ASSERT_TRUE(add);
  // The pointer stays still on the drop target while the menu is read: the tooltip, which came
  // back 0.5 s after the menu opened, does not within twice that.
  EXPECT_FALSE(wait_until([&] { return tooltip_shown(); }, std::chrono::milliseconds(1000)))
      << "the tooltip came back over the menu";
  hand.click_node(*menu, *add, std::chrono::milliseconds(150));
  EXPECT_TRUE(driver().wait_for_window("Enter new address to download")) << "the click on the row chose nothing\n" << log();
}

// A place saved on a larger screen (or a monitor since unplugged) opens the drop target wholly on
// the screen, at its nearest edge: it opened there with a corner of a few pixels left on the screen.
TEST_F(DropProgram, APlaceSavedOffTheScreenOpensItWhollyOnTheScreen) {
  write_settings({{"drop_target_pos", {5000, 4000}}});
  const auto target = open();
  ASSERT_TRUE(target) << log();
  ASSERT_NE(target->x11_window, 0u);
  // Where the X server has the window.
  Display* x = XOpenDisplay(display().c_str());
  ASSERT_NE(x, nullptr);
  const int width = DisplayWidth(x, DefaultScreen(x)), height = DisplayHeight(x, DefaultScreen(x));
  int left = 0, top = 0;
  ::Window child = 0;
  XWindowAttributes a{};
  const bool read = XGetWindowAttributes(x, target->x11_window, &a) &&
                    XTranslateCoordinates(x, target->x11_window, DefaultRootWindow(x), 0, 0, &left, &top, &child);
  XCloseDisplay(x);
  ASSERT_TRUE(read);
  const std::string where = fmt::format("at {},{} {}x{} on a screen of {}x{}", left, top, a.width, a.height, width, height);
  EXPECT_EQ(a.width, 56) << where;
  EXPECT_EQ(a.height, 56) << where;
  EXPECT_TRUE(left >= 0 && top >= 0 && left + a.width <= width && top + a.height <= height) << where;
  // Beside the screen's right and bottom edges, where it was nearest to.
  EXPECT_GE(left + a.width, width - 2) << where;
  EXPECT_GE(top + a.height, height - 2) << where;
}

// The off-screen test mode's drop: VORQ_TEST_DROP reaches the App once as a drop onto the drop
// target, each of its links on its own (two links do not go to the link grabber as a drop on the
// main window would), its other words ignored.
TEST_F(DropProgram, TheTestDropAddsEachLinkOnItsOwn) {
  write_settings(Json::object());
  const auto target = open({"VORQ_OFFSCREEN=1", "VORQ_TEST_DROP=get http://127.0.0.1:9/first.bin and "
                                                "HTTP://127.0.0.1:9/second.bin please"});
  ASSERT_TRUE(target) << log();
  EXPECT_TRUE(driver().wait_for_node(*main_, NodeRole::list_option, "first.bin")) << log();
  EXPECT_TRUE(driver().wait_for_node(*main_, NodeRole::list_option, "second.bin")) << log();
  EXPECT_FALSE(driver().find_node(*main_, NodeRole::list_option, "please"));
}

// Started with the session the main window stays hidden; a double click on the drop target
// brings it back.
TEST_F(DropProgram, ADoubleClickBringsTheMainWindowBack) {
  write_settings(Json::object());
  const auto target = open({}, {"--startup"});
  ASSERT_TRUE(target) << log();
  Display* x = XOpenDisplay(display().c_str());
  ASSERT_NE(x, nullptr);
  const std::string found = run_tool({"/usr/bin/xdotool", "search", "--name", "^" + std::string(fixture::kMainTitle) + "$"});
  const ::Window main_window = std::strtoul(found.c_str(), nullptr, 10);
  ASSERT_NE(main_window, 0u) << found;
  const auto viewable = [&] {
    XWindowAttributes a{};
    return XGetWindowAttributes(x, main_window, &a) && a.map_state == IsViewable;
  };
  EXPECT_FALSE(viewable()) << "started with the session, the main window is hidden";
  const std::string d = display();
  fixture::xdotool(d, {"mousemove", "5", "795"});
  fixture::xdotool(d, {"mousemove", std::to_string(kTargetX + 28), std::to_string(kTargetY + 28)});
  ASSERT_TRUE(driver().wait_for_window("zarodownload tooltip")) << "the pointer is over the drop target";
  // On a loaded machine the two clicks may reach the window too far apart to make a double click:
  // a user would click again, and so does the test (three times at most).
  bool shown = false;
  for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
    fixture::xdotool(d, {"click", "--repeat", "2", "--delay", "80", "1"});
    shown = wait_until(viewable, 8s);
  }
  EXPECT_TRUE(shown) << log();
  XCloseDisplay(x);
}

// The drop target, its tooltip and its menu in three languages, light and dark.
class DropTargetLooks : public DropProgram, public testing::WithParamInterface<fixture::WindowLook> {};

TEST_P(DropTargetLooks, Screenshots) {
  const fs::path shots = fs::path(ZD_DROPTARGET_ARTEFACTS);
  fs::create_directories(shots);
  const fixture::WindowLook& look = GetParam();
  // The tooltip and the menu row as the shipped catalogue of the language gives them.
  const std::string tip_text = fixture::shipped_translation(look.language, "Drag links here to download them");
  const std::string hide_row = fixture::shipped_translation(look.language, "Hide drop target", "menu");
  write_settings(fixture::look_settings(look));
  const auto target = open();
  ASSERT_TRUE(target) << log();
  const std::string d = display();
  const auto tip = rest_on_target(tip_text);
  ASSERT_TRUE(tip) << log();
  EXPECT_TRUE(painted_screenshot(*target, shots / look.file_name("drop-target")));
  EXPECT_TRUE(painted_screenshot(*tip, shots / look.file_name("drop-target-tooltip")));
  // A click that reaches the window while its tooltip closes may go unseen on a loaded machine;
  // a user would click again, and so does the test (three times at most).
  std::optional<UiWindow> menu;
  for (int attempt = 0; attempt < 3 && !menu; ++attempt) {
    fixture::xdotool(d, {"click", "3"});
    menu = driver().wait_for_window("zarodownload menu 0", 8s);
  }
  ASSERT_TRUE(menu) << log();
  EXPECT_TRUE(driver().wait_for_node(*menu, NodeRole::menu_item, hide_row));
  EXPECT_TRUE(painted_screenshot(*menu, shots / look.file_name("drop-target-menu")));
}

INSTANTIATE_TEST_SUITE_P(Looks, DropTargetLooks, testing::ValuesIn(fixture::looks({"en", "ar", "ja"})),
                         fixture::look_name);

}  // namespace
