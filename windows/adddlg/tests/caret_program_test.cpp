// The text caret under a window manager, with real X input: the add-address window's empty box
// shows its caret while the window has the keyboard, none once a click gave the keyboard to the
// main window (the box keeps its focus within its window), and the caret again once a click on the
// box's window took the keyboard back. Read from the screen's pixels inside the box.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "testing/program_test.h"
#include "testing/window_test.h"

namespace {

using namespace fixture::program_names;

constexpr const char* kAddressWindow = "Enter new address to download";

class CaretProgram : public fixture::FramedProgramTest {
 protected:
  CaretProgram() : FramedProgramTest("caret-program", ZD_PROGRAM) {}

  // Whether the box's text area, in the window's screenshot, holds a caret: a column of text-dark
  // pixels over most of the line's height. The box is empty, so nothing else in it is that dark.
  std::optional<bool> caret_shown(const UiWindow& w, const UiNode& box) {
    const fs::path png = dir_ / fmt::format("caret-{}.png", shots_++);
    if (!driver().screenshot(w, png)) return std::nullopt;
    SDL_Surface* loaded = IMG_Load(png.c_str());
    if (loaded == nullptr) return std::nullopt;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (s == nullptr) return std::nullopt;
    // Inside the frame and above the focus mark along its bottom, short of the drop-down arrow.
    const int left = int(box.rect.x) + 1, right = int(box.rect.x + box.rect.width) - 24;
    const int top = int(box.rect.y) + 4, bottom = int(box.rect.y + box.rect.height) - 4;
    bool found = false;
    for (int x = std::max(left, 0); x < std::min(right, s->w) && !found; ++x) {
      int dark = 0;
      for (int y = std::max(top, 0); y < std::min(bottom, s->h); ++y) {
        const auto* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
        if (p[0] < 100 && p[1] < 100 && p[2] < 100) ++dark;
      }
      found = dark * 2 >= bottom - top;
    }
    SDL_FreeSurface(s);
    return found;
  }

  // The caret as `want` once the screen shows it so, within the wait.
  bool caret_becomes(const UiWindow& w, const UiNode& box, bool want) {
    return wait_until([&] { return caret_shown(w, box) == want; }, 10s);
  }

  int shots_ = 0;
};

TEST_F(CaretProgram, OnlyTheWindowWithTheKeyboardShowsItsCaret) {
  write_list({{"helpers_asked", true}, {"extension_never_ask", true}, {"clipboard_autostart", false}});
  const auto main = start();
  ASSERT_TRUE(main) << log();
  hand_->key("Ctrl+N");
  const auto add = window(kAddressWindow);
  ASSERT_TRUE(add) << log();
  const auto box = driver().wait_for_node(*add, NodeRole::edit, "Address",
                                          [](const UiNode& n) { return n.focused && n.value.empty(); });
  ASSERT_TRUE(box) << names(*add);
  ASSERT_TRUE(wait_until([&] {
    for (const UiWindow& w : driver().windows())
      if (w.key == add->key && w.active) return true;
    return false;
  })) << "the add-address window never had the keyboard";
  ASSERT_TRUE(caret_becomes(*add, *box, true)) << "no caret in the focused box of the window in use";

  // A click on the main window's status line, below the add-address window: the keyboard goes there.
  const auto [mx, my] = hand_->placed(*main);
  hand_->click(mx + 12, my + main->height - 8);
  ASSERT_TRUE(wait_until([&] {
    for (const UiWindow& w : driver().windows())
      if (w.key == main->key && w.active) return true;
    return false;
  })) << "the main window never took the keyboard";
  EXPECT_TRUE(driver().wait_for_node(*add, NodeRole::edit, "Address", [](const UiNode& n) { return n.focused; }))
      << "the box keeps its focus within its window";
  EXPECT_TRUE(caret_becomes(*add, *box, false)) << "the caret still shows in a window without the keyboard";

  // A click on the add-address window's title bar takes the keyboard back, and the caret returns.
  const auto [ax, ay] = hand_->placed(*add);
  hand_->click(ax + add->width / 2, ay - 8);
  EXPECT_TRUE(caret_becomes(*add, *box, true)) << "no caret once the window had the keyboard again";
}

}  // namespace
