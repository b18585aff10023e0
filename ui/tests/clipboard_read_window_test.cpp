// Pasting reads the clipboard off the UI thread, in a real window (a private Xvfb): an owner that
// never answers neither stops the window drawing nor loses the clipboard; a late answer goes to the
// box that asked; text served by xclip and text the program copied itself are pasted through the
// reader; the Edit menu's Paste row follows the read's answer; a large text comes in pieces (INCR)
// and a Latin-1 one is made UTF-8.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>

#include "core/log.h"
#include "testing/ui_driver.h"
#include "testing/window_test.h"
#include "ui/controls/edit_box.h"
#include "ui/menu/menu_window.h"
#include "ui/tests/control_window.h"
#include "ui/tests/x_window_test.h"
#include "ui/window/clipboard_reader.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <poll.h>

namespace {

using fixture::UiDriver;
using fixture::UiNode;
using fixture::UiWindow;
using widgets::NodeAction;
using widgets::NodeRole;

constexpr const char* kTitle = "Clipboard reads";

// A clipboard owner of the test's own: it claims CLIPBOARD and answers a request only when told to
// (until then it reads none of its events).
class TestOwner {
 public:
  TestOwner() : display_(XOpenDisplay(nullptr)) {
    if (!display_) return;
    clipboard_ = XInternAtom(display_, "CLIPBOARD", False);
    utf8_ = XInternAtom(display_, "UTF8_STRING", False);
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display_, clipboard_, window_, CurrentTime);
    XSync(display_, False);
  }
  ~TestOwner() {
    if (!display_) return;
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
  }
  TestOwner(const TestOwner&) = delete;
  TestOwner& operator=(const TestOwner&) = delete;

  [[nodiscard]] bool owns() const { return display_ && XGetSelectionOwner(display_, clipboard_) == window_; }

  // Answers the requests that came (and waits for one) until one for UTF-8 got `text`.
  bool answer(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + UiDriver::kWait;
    while (std::chrono::steady_clock::now() < deadline) {
      while (XPending(display_) > 0) {
        XEvent e;
        XNextEvent(display_, &e);
        if (e.type != SelectionRequest) continue;
        const XSelectionRequestEvent& r = e.xselectionrequest;
        XEvent reply{};
        reply.xselection = {SelectionNotify, 0, True, r.display, r.requestor, r.selection, r.target, None, r.time};
        if (r.target == utf8_ && r.property != None) {
          XChangeProperty(display_, r.requestor, r.property, utf8_, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
          reply.xselection.property = r.property;
        }
        XSendEvent(display_, r.requestor, False, 0, &reply);
        XFlush(display_);
        if (reply.xselection.property != None) return true;
      }
      pollfd p{ConnectionNumber(display_), POLLIN, 0};
      poll(&p, 1, 100);
    }
    return false;
  }

 private:
  Display* display_ = nullptr;
  Atom clipboard_ = 0, utf8_ = 0;
  Window window_ = 0;
};

class ClipboardReadWindow : public zdtest::XWindowTest<> {
 protected:
  ClipboardReadWindow() : XWindowTest("ui-clipboard-read", false) {}

  void body() {
    zdtest::ControlWindow::caption(10, 33, "Name:");
    winui::edit_box_leading({120, 20, 400, 41}, name_, true, false);
    zdtest::ControlWindow::caption(10, 73, "Folder:");
    winui::edit_box_leading({120, 60, 400, 81}, folder_, true, false);
  }
  static std::uint64_t frames(UiDriver& driver, const UiWindow& w) {
    for (const UiWindow& each : driver.windows()) {
      if (each.key == w.key) return each.frames;
    }
    return 0;
  }
  static std::function<bool(const UiNode&)> value_is(std::string v) {
    return [v](const UiNode& n) { return n.value == v; };
  }
  static bool focused(const UiNode& n) { return n.focused; }
  static bool popup_gone(UiDriver& driver) {
    return std::ranges::none_of(driver.windows(), [](const UiWindow& w) { return w.title == chrome::level_title(0); });
  }

  zdtest::ControlWindow window_;
  std::string name_, folder_ = "prefilled";
};

TEST_F(ClipboardReadWindow, ASilentOwnerNeitherStopsTheWindowNorLosesTheClipboard) {
  std::atomic<int> unanswered = 0;
  const auto sink = logging::add_line_sink([&](std::string_view line) {
    if (line.find("gave no answer") != std::string_view::npos) ++unanswered;
  });
  window_.run_driven(
      kTitle, false, [&] { body(); },
      [&](UiDriver& driver, const UiWindow& w) {
        const auto name = zdtest::focus_node(driver, w, NodeRole::edit, "Name");
        ASSERT_TRUE(name);

        TestOwner owner;  // it never answers here
        ASSERT_TRUE(owner.owns());
        ASSERT_TRUE(driver.send_key(w, "Ctrl+V"));
        const std::uint64_t frames_at_paste = frames(driver, w);
        // The window takes typing while the read waits for the owner.
        ASSERT_TRUE(driver.type_text(w, "q"));
        ASSERT_TRUE(driver.wait_for_node(w, NodeRole::edit, "Name", value_is("q")));
        EXPECT_EQ(unanswered.load(), 0) << "the window drew nothing until the read gave up";
        EXPECT_GT(frames(driver, w), frames_at_paste);

        // The Edit menu opens at once, its Paste row disabled while its read waits.
        ASSERT_TRUE(driver.act(w, *name, NodeAction::context_menu));
        const auto menu = driver.wait_for_window(chrome::level_title(0));
        ASSERT_TRUE(menu);
        const auto paste = driver.wait_for_node(*menu, NodeRole::menu_item, "Paste");
        ASSERT_TRUE(paste);
        EXPECT_FALSE(paste->enabled);
        EXPECT_LT(unanswered.load(), 2) << "the menu opened only once its read had given up";
        ASSERT_TRUE(driver.send_key(w, "Escape"));
        EXPECT_TRUE(driver.wait_for_node(w, NodeRole::edit, "Name", [&](const UiNode&) { return popup_gone(driver); }));

        // Both reads give up at their deadline: nothing pasted, and the owner keeps the clipboard.
        ASSERT_TRUE(driver.wait_for_node(w, NodeRole::edit, "Name", [&](const UiNode&) { return unanswered >= 2; }));
        ASSERT_TRUE(driver.type_text(w, "r"));
        EXPECT_TRUE(driver.wait_for_node(w, NodeRole::edit, "Name", value_is("qr")));
        EXPECT_TRUE(owner.owns()) << "the clipboard was taken from its owner (and its text lost)";
      });
  logging::remove_sink(sink);
}

TEST_F(ClipboardReadWindow, ALateAnswerGoesToTheBoxThatAskedForIt) {
  window_.run_driven(
      kTitle, false, [&] { body(); },
      [&](UiDriver& driver, const UiWindow& w) {
        ASSERT_TRUE(zdtest::focus_node(driver, w, NodeRole::edit, "Name"));
        TestOwner owner;
        ASSERT_TRUE(driver.send_key(w, "Ctrl+V"));
        // The focus moves on before the owner answers.
        ASSERT_TRUE(zdtest::focus_node(driver, w, NodeRole::edit, "Folder"));
        ASSERT_TRUE(owner.answer("late\ntext"));
        EXPECT_TRUE(driver.wait_for_node(w, NodeRole::edit, "Name", value_is("late text")));
        EXPECT_EQ(driver.value(w, NodeRole::edit, "Folder"), "prefilled");
      });
}

TEST_F(ClipboardReadWindow, PastesWhatAnotherProgramOrTheProgramItselfCopied) {
  if (!std::filesystem::exists("/usr/bin/xclip")) GTEST_SKIP() << "xclip is not installed (package xclip)";
  window_.run_driven(
      kTitle, false, [&] { body(); },
      [&](UiDriver& driver, const UiWindow& w) {
        ASSERT_TRUE(zdtest::focus_node(driver, w, NodeRole::edit, "Name"));

        // Served by xclip: Ctrl+V and Shift+Insert, cleaned to one line.
        ASSERT_TRUE(set_clipboard("東京\r\nשלום\t1"));
        ASSERT_TRUE(driver.send_key(w, "Ctrl+V"));
        EXPECT_TRUE(driver.wait_for_node(w, NodeRole::edit, "Name", value_is("東京 שלום 1")));
        ASSERT_TRUE(set_clipboard("大阪"));
        ASSERT_TRUE(driver.send_key(w, "End"));
        ASSERT_TRUE(driver.send_key(w, "Shift+Insert"));
        EXPECT_TRUE(driver.wait_for_node(w, NodeRole::edit, "Name", value_is("東京 שלום 1大阪")));

        // Copied by the program itself: its own event pump answers the reader.
        ASSERT_TRUE(driver.send_key(w, "Ctrl+A"));
        ASSERT_TRUE(driver.send_key(w, "Ctrl+C"));
        // The copy takes the clipboard in the frame that reads the keys, which may come after the
        // frames the key's send waited for on a loaded machine.
        EXPECT_TRUE(fixture::wait_until([&] { return clipboard() == "東京 שלום 1大阪"; })) << clipboard();
        const auto folder = zdtest::focus_node(driver, w, NodeRole::edit, "Folder");
        ASSERT_TRUE(folder);
        ASSERT_TRUE(driver.send_key(w, "Ctrl+A"));
        ASSERT_TRUE(driver.send_key(w, "Ctrl+V"));
        EXPECT_TRUE(driver.wait_for_node(w, NodeRole::edit, "Folder", value_is("東京 שלום 1大阪")));

        // The Edit menu's Paste row is enabled once its read brought the text.
        ASSERT_TRUE(set_clipboard("menu text"));
        ASSERT_TRUE(driver.set_value(w, *folder, ""));
        ASSERT_TRUE(driver.wait_for_node(w, NodeRole::edit, "Folder", value_is("")));
        ASSERT_TRUE(driver.act(w, *folder, NodeAction::context_menu));
        const auto menu = driver.wait_for_window(chrome::level_title(0));
        ASSERT_TRUE(menu);
        const auto paste =
            driver.wait_for_node(*menu, NodeRole::menu_item, "Paste", [](const UiNode& n) { return n.enabled; });
        ASSERT_TRUE(paste) << "Paste stayed disabled";
        ASSERT_TRUE(driver.press(*menu, *paste));
        EXPECT_TRUE(driver.wait_for_node(w, NodeRole::edit, "Folder", value_is("menu text")));
      });
}

TEST_F(ClipboardReadWindow, TakesALargeTextInPiecesAndLatin1AsUtf8) {
  if (!std::filesystem::exists("/usr/bin/xclip")) GTEST_SKIP() << "xclip is not installed (package xclip)";
  // Past xclip's largest single transfer (a quarter of the server's request size), so it sends INCR.
  std::string large;
  for (int i = 0; large.size() < (std::size_t{5} << 20); ++i) large += fmt::format("line {} ダウンロード\n", i);
  ASSERT_TRUE(set_clipboard(large));
  EXPECT_EQ(window::read_x_clipboard("", window::kClipboardReadDeadline), large);

  // An owner that offers only STRING (Latin-1).
  const auto file = dir_ / "latin1.txt";
  {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    std::fputs("caf\xE9", f);
    std::fclose(f);
  }
  run_tool({"/usr/bin/xclip", "-selection", "clipboard", "-t", "STRING", "-i", file.string()});
  std::optional<std::string> read;
  for (int i = 0; i < 100 && read != "café"; ++i) read = window::read_x_clipboard("", window::kClipboardReadDeadline);
  EXPECT_EQ(read, "café");
}

}  // namespace
