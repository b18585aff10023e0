#pragma once
// The base of the tests of controls whose list or menu opens in a window of its own (the drop-down
// list box, the history box, their Edit and Copy menus), on a real window (a private Xvfb) at a
// known place of the screen, once for each language of the test's table: the controls' own
// captions come from the language's texts, clicks go through the X server (xdotool), the popup is
// found by its title, and screenshots show the screen round the window and its popup. The window's
// frame is a PopupTestFrame.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fmt/format.h>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <imgui.h>

#include "testing/scripted_run.h"
#include "testing/ui_driver.h"
#include "ui/controls/control_texts.h"
#include "ui/dialog/dialog_frame.h"
#include "ui/menu/menu_window.h"
#include "ui/paint/primitives.h"
#include "ui/tests/x_window_test.h"
#include "ui/text/text_painter.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/mirror.h"
#include "ui/window/window_shell.h"
#include "ui/window/zoom.h"

namespace zdtest {

// The test window's frame in a language: each frame a toolkit window the size of the window, filled
// with the window colour, in which `draw` runs inside the language's mirror span with the dialogs' font at
// the zoom (`zoom`), until the script is done.
template <class Language>
class PopupTestFrame : public window::AppFrame {
 public:
  PopupTestFrame(const Language& language, const std::atomic<bool>& done) : language_(language), done_(done) {}
  void logic_step() override {}
  void ui_update() override {
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(size);
    ImGui::Begin("popup-test", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
    const float zoom = window::zoom_factor();
    const paint::Painter p{ImGui::GetWindowDrawList(), ImGui::GetIO().DisplayFramebufferScale.x};
    paint::fill_rect_snapped(p, widgets::RectF{0, 0, size.x, size.y}, theme::current_palette()[theme::Role::window]);
    {
      widgets::MirrorScope span(0, size.x, language_.rtl);
      text::TextPainter tp(dialog::dialog_font(zoom));
      draw(tp, zoom);
    }
    ImGui::End();
    if (done_) window::request_close();
  }

 protected:
  virtual void draw(text::TextPainter& tp, float zoom) = 0;

  const Language& language_;  // its `rtl`: right to left

 private:
  const std::atomic<bool>& done_;
};

// `Language` holds the controls' captions in `texts` (English to the language's).
template <class Language>
class PopupWindowTest : public XWindowTest<::testing::TestWithParam<Language>> {
 protected:
  using Base = XWindowTest<::testing::TestWithParam<Language>>;
  // The driver's names, for the tests' scripts.
  using UiDriver = fixture::UiDriver;
  using UiNode = fixture::UiNode;
  using UiWindow = fixture::UiWindow;
  using NodeAction = widgets::NodeAction;
  using NodeRole = widgets::NodeRole;
  using FrameMaker = std::function<std::unique_ptr<window::AppFrame>(const Language&, const std::atomic<bool>& done)>;
  static constexpr int kLeft = 120, kTop = 90;

  PopupWindowTest(std::string folder, std::string title, FrameMaker make)
      : Base(std::move(folder), false), title_(std::move(title)), make_(std::move(make)) {}

  // Runs the window (600 x 300 at kLeft, kTop) in the test's language until `script` returns.
  void with_window(const std::function<void()>& script) {
    const Language& language = this->GetParam();
    winui::set_control_translator([&](std::string_view english) {
      const auto it = language.texts.find(std::string(english));
      return it == language.texts.end() ? std::string(english) : it->second;
    });
    const auto ran = fixture::run_beside_script(
        [&](window::WindowOptions& o) {
          o.title = title_;
          o.inner_size = {600, 300};
          o.position = window::Point{kLeft, kTop};
        },
        [&](const std::atomic<bool>& done) { return make_(language, done); }, script);
    winui::set_control_translator({});
    ASSERT_TRUE(ran) << ran.error();
  }

  // The same, the script given the driver and the window once the window is there.
  void with_window(const std::function<void(fixture::UiDriver&, const fixture::UiWindow&)>& script) {
    with_window([&] {
      fixture::UiDriver driver;
      const auto main = driver.wait_for_window(title_);
      ASSERT_TRUE(main) << "no window titled " << title_;
      script(driver, *main);
    });
  }

  // A click of the primary button at (x, y) of the window. The point moves by a pixel from one
  // click to the next: a move to where the pointer already is never ends its wait.
  void click_at(const fixture::UiWindow& w, float x, float y) {
    nudge_ = 1 - nudge_;
    this->run_tool({"/usr/bin/xdotool", "mousemove", "--window", std::to_string(w.x11_window), "--sync",
                    std::to_string(static_cast<int>(x) + nudge_), std::to_string(static_cast<int>(y)), "click", "1"});
  }
  // The same near the node's centre.
  void click(const fixture::UiWindow& w, const fixture::UiNode& node) {
    click_at(w, node.rect.x + node.rect.width / 2, node.rect.y + node.rect.height / 2);
  }

  // The screen around the window and its popup, as the user sees it, kept in the artefacts.
  void shoot(const std::string& name) {
    const std::filesystem::path artefacts = ZD_UI_ARTEFACTS;
    std::filesystem::create_directories(artefacts);
    this->run_tool({"/usr/bin/import", "-window", "root", "-crop", fmt::format("640x340+{}+{}", kLeft - 20, kTop - 20),
                    (artefacts / name).string()});
    EXPECT_TRUE(std::filesystem::exists(artefacts / name)) << name;
  }

  [[nodiscard]] const std::string& title() const { return title_; }
  static std::optional<fixture::UiWindow> popup(fixture::UiDriver& driver) {
    return driver.wait_for_window(chrome::level_title(0));
  }
  static bool popup_gone(fixture::UiDriver& driver) {
    return std::ranges::none_of(driver.windows(),
                                [](const fixture::UiWindow& w) { return w.title == chrome::level_title(0); });
  }
  static std::function<bool(const fixture::UiNode&)> value_is(std::string v) {
    return [v](const fixture::UiNode& n) { return n.value == v; };
  }

 private:
  std::string title_;
  FrameMaker make_;
  int nudge_ = 0;
};

}  // namespace zdtest
