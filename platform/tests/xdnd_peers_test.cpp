// Drag and drop with another program on a private X server: a link dragged from a page in Chromium
// onto a plain window whose drops we take arrives as the link, with the window hovered while the
// drag is over it; a file dragged out by us arrives in that window as its path, and in Chromium,
// which opens it.
#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "platform/file_drag.h"
#include "platform/xdnd_target.h"
#include "testing/child_process.h"
#include "testing/chromium.h"
#include "testing/xvfb.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using fixture::Chromium;

constexpr fixture::ScreenRect kBrowser{0, 0, 800, 600};
// Where our window lies, right of the browser.
constexpr int kOursX = 900, kOursY = 100, kOursSide = 300;

template <class F>
bool wait_until(F done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

class XdndPeers : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fixture::Xvfb::available() || !Chromium::available()) GTEST_SKIP() << "Xvfb or Chromium is missing";
    xvfb_.emplace();
    // Our drag source opens the display of the environment when it has no window to start from.
    setenv("DISPLAY", xvfb_->display().c_str(), 1);
    display_ = XOpenDisplay(xvfb_->display().c_str());
    ASSERT_NE(display_, nullptr);
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), kOursX, kOursY, kOursSide, kOursSide, 0, 0,
                                  0xFFFFFF);
    // Without a window manager, a browser looks for drop targets among named top-level windows only.
    XStoreName(display_, window_, "drops");
    XMapWindow(display_, window_);
    XSync(display_, False);
    receiver_ = platform::DropReceiver::open(xvfb_->display(), [this] { ++wakes_; });
    ASSERT_NE(receiver_, nullptr);
    receiver_->watch(window_);
    fixture::write_text_file(folder_.path() / "page.html",
                             "<html><head><title>links</title></head><body style='margin:0'>"
                             "<a href='http://127.0.0.1:9/dropped.bin' style='display:block;height:400px;"
                             "font-size:60px;background:#cde'>drag this link</a></body></html>");
    page_ = "file://" + (folder_.path() / "page.html").string();
    browser_.emplace(xvfb_->display(), page_, kBrowser);
  }
  void TearDown() override {
    browser_.reset();
    receiver_.reset();
    if (display_) XCloseDisplay(display_);
    xvfb_.reset();
  }

  // Whether some program other than this test holds the pointer (the drag took it).
  bool pointer_taken() {
    const int r = XGrabPointer(display_, DefaultRootWindow(display_), False, ButtonReleaseMask, GrabModeAsync,
                               GrabModeAsync, None, None, CurrentTime);
    if (r == GrabSuccess) XUngrabPointer(display_, CurrentTime);
    XSync(display_, False);
    return r == AlreadyGrabbed;
  }

  // Drags `file` out with our source from an empty place of the screen to (x, y) and releases it
  // there once `ready` holds; the outcome.
  std::expected<platform::DragOutcome, std::string> drag_file_to(const fs::path& file, int x, int y,
                                                                const std::function<bool()>& ready) {
    const std::string& d = xvfb_->display();
    fixture::xdotool(d, {"mousemove", "1100", "700"});
    fixture::xdotool(d, {"mousedown", "1"});
    std::promise<std::expected<platform::DragOutcome, std::string>> outcome;
    platform::start_file_drag({file}, {}, [&](auto result) { outcome.set_value(std::move(result)); });
    EXPECT_TRUE(wait_until([&] { return pointer_taken(); }, 10s)) << "the drag did not take the pointer";
    for (int i = 1; i <= 8; ++i) {
      fixture::xdotool(d, {"mousemove", std::to_string(1100 + (x - 1100) * i / 8), std::to_string(700 + (y - 700) * i / 8)});
      std::this_thread::sleep_for(30ms);
    }
    EXPECT_TRUE(wait_until(ready, 20s)) << "the target did not take the drag";
    fixture::xdotool(d, {"mouseup", "1"});
    auto future = outcome.get_future();
    if (future.wait_for(30s) != std::future_status::ready) return std::unexpected("no outcome");
    return future.get();
  }

  std::optional<fixture::Xvfb> xvfb_;
  fixture::TempFolder folder_{"xdnd-peers"};
  Display* display_ = nullptr;
  Window window_ = None;
  std::unique_ptr<platform::DropReceiver> receiver_;
  std::atomic<int> wakes_{0};
  std::string page_;
  std::optional<Chromium> browser_;
};

TEST_F(XdndPeers, ALinkFromABrowserPageIsDroppedAsTheLink) {
  const std::string& d = xvfb_->display();
  // Into the link, well below the browser's own bars.
  const Atom selection = XInternAtom(display_, "XdndSelection", False);
  ASSERT_TRUE(fixture::press_and_drag(d, 300, 300, kOursX + 150, kOursY + 150,
                                      [&] { return XGetSelectionOwner(display_, selection) != None; }))
      << "the browser did not start dragging the link";
  ASSERT_TRUE(wait_until([&] { return receiver_->hovering(window_); }, 20s)) << "the drag never showed as hovering";
  fixture::xdotool(d, {"mouseup", "1"});
  std::vector<std::vector<std::string>> drops;
  ASSERT_TRUE(wait_until(
      [&] {
        for (auto& drop : receiver_->take_drops(window_)) drops.push_back(std::move(drop));
        return !drops.empty();
      },
      20s));
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0], std::vector<std::string>{"http://127.0.0.1:9/dropped.bin"});
  EXPECT_FALSE(receiver_->hovering(window_)) << "hover outlasted the drop";
  EXPECT_GT(wakes_.load(), 0);
}

TEST_F(XdndPeers, AFileDraggedOutArrivesAsItsPathAndChromiumOpensIt) {
  const fs::path file = folder_.path() / "finished file.txt";
  fixture::write_text_file(file, "the finished download\n");

  const auto into_ours = drag_file_to(file, kOursX + 100, kOursY + 100, [&] { return receiver_->hovering(window_); });
  ASSERT_TRUE(into_ours.has_value()) << into_ours.error();
  EXPECT_EQ(*into_ours, platform::DragOutcome::dropped);
  std::vector<std::vector<std::string>> drops;
  ASSERT_TRUE(wait_until([&] { return !(drops = receiver_->take_drops(window_)).empty(); }, 10s));
  EXPECT_EQ(drops[0], std::vector<std::string>{file.string()});

  // Chromium opens a file dropped on its page.
  const auto into_browser = drag_file_to(file, 400, 350, [] { return true; });
  ASSERT_TRUE(into_browser.has_value()) << into_browser.error();
  EXPECT_EQ(*into_browser, platform::DragOutcome::dropped);
  EXPECT_TRUE(browser_->wait_for_page("file://" + fs::path(file).string().replace(file.string().find(' '), 1, "%20"), 30s))
      << fmt::format("{}", fmt::join(browser_->page_addresses(), ", "));

  // Released over the bare screen: nothing took it.
  const auto nowhere = drag_file_to(file, 1200, 750, [] { return true; });
  ASSERT_TRUE(nowhere.has_value()) << nowhere.error();
  EXPECT_EQ(*nowhere, platform::DragOutcome::cancelled);
}

TEST(FileDrag, NothingToDragIsAnError) {
  std::optional<std::expected<platform::DragOutcome, std::string>> got;
  platform::start_file_drag({}, {}, [&](auto r) { got = std::move(r); });
  ASSERT_TRUE(got.has_value());
  ASSERT_FALSE(got->has_value());
  EXPECT_EQ(got->error(), "nothing to drag");
}

}  // namespace
