#pragma once
// A window of the controls' own for window tests: a body drawn every frame inside one full-window
// toolkit window (mirrored for a right-to-left language) while a script drives it from another
// thread; the window closes when the script ends. The body's state is shared with the script
// under a lock (`on_ui` runs a reader or writer between frames). `focus_node` gives a control the
// keyboard focus before the script types into it.
#include <gtest/gtest.h>
#include <imgui.h>

#include <atomic>
#include <expected>
#include <fmt/format.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "testing/scripted_run.h"
#include "testing/ui_driver.h"
#include "ui/tests/x_window_test.h"
#include "ui/text/style_shapers.h"
#include "ui/text/text_painter.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/mirror.h"
#include "ui/window/window_options.h"
#include "ui/window/window_shell.h"

namespace zdtest {

// The languages the control windows are tested in, each with the captions and texts of the
// controls those tests show.
struct ControlLanguage {
  const char* code;
  bool right_to_left;
  const char* connections;  // a number box
  const char* files;        // a spin box
  const char* start;        // a time picker in the 24-hour clock
  const char* stop;         // one in the 12-hour clock, with the day's halves
  const char* am;
  const char* pm;
  const char* trackers;  // a multi-line box, and two lines typed into it
  const char* first_line;
  const char* second_line;
};
inline constexpr ControlLanguage kControlLanguages[] = {
    {"en", false, "Connections", "Files at once", "Start", "Stop", "AM", "PM", "Trackers", "udp://one", "udp://two"},
    {"he", true, "חיבורים", "קבצים בבת אחת", "התחלה", "עצירה", "לפנה״צ", "אחה״צ", "עוקבים", "שורה ראשונה",
     "שורה שנייה"},
    {"ja", false, "接続数", "同時ファイル数", "開始", "停止", "午前", "午後", "トラッカー", "一行目", "二行目"},
};
// The parameter's name for INSTANTIATE_TEST_SUITE_P: the language's code.
inline std::string language_code(const ::testing::TestParamInfo<ControlLanguage>& info) { return info.param.code; }

class ControlWindow {
 public:
  using Body = std::function<void()>;

  // Runs the window titled `title` with `body` on this thread until `script` returns.
  void run(const std::string& title, bool right_to_left, Body body, const std::function<void()>& script) {
    const auto ran = fixture::run_beside_script(
        [&](window::WindowOptions& o) {
          o.title = title;
          o.inner_size = {480, 260};
        },
        [&](const std::atomic<bool>& done) { return std::make_unique<Frame>(*this, done, right_to_left, std::move(body)); },
        script);
    ASSERT_TRUE(ran) << ran.error();
  }

  // The same, the script given the driver and the window once the window is there.
  using DrivenScript = std::function<void(fixture::UiDriver&, const fixture::UiWindow&)>;
  void run_driven(const std::string& title, bool right_to_left, Body body, const DrivenScript& script) {
    run(title, right_to_left, std::move(body), [&] {
      fixture::UiDriver driver;
      const auto w = driver.wait_for_window(title);
      ASSERT_TRUE(w) << "no window titled " << title;
      script(driver, *w);
    });
  }

  // Runs `f` on the state the body shares, under the lock the body draws under.
  template <class F>
  auto on_ui(F&& f) {
    std::lock_guard lock(mutex_);
    return f();
  }

  // The file of that name in the artefacts folder (made when missing), for a screenshot.
  static std::filesystem::path artefact(const std::string& name) {
    const std::filesystem::path folder = ZD_UI_ARTEFACTS;
    std::filesystem::create_directories(folder);
    return folder / name;
  }

  // A caption painted as dialogs paint theirs (it names the edit box drawn next).
  static void caption(float x, float y, const std::string& text) {
    text::TextPainter tp(text::shaper(fonts::Family::tahoma, theme::current_theme().sizes[theme::Size::font_dialog]));
    tp.paint(ImGui::GetWindowDrawList(), x, y, text, theme::current_palette()[theme::Role::text]);
  }

 private:
  class Frame : public window::AppFrame {
   public:
    Frame(ControlWindow& owner, const std::atomic<bool>& done, bool rtl, Body body)
        : owner_(owner), done_(done), rtl_(rtl), body_(std::move(body)) {}
    void logic_step() override {}
    void ui_update() override {
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
      ImGui::Begin("controls", nullptr, ImGuiWindowFlags_NoDecoration);
      {
        std::lock_guard lock(owner_.mutex_);
        widgets::MirrorScope span(0, ImGui::GetIO().DisplaySize.x, rtl_);
        body_();
      }
      ImGui::End();
      if (done_) window::request_close();
    }

   private:
    ControlWindow& owner_;
    const std::atomic<bool>& done_;
    bool rtl_;
    Body body_;
  };

  std::mutex mutex_;
};

// The base of a control window test over the control languages: its window in the test's language.
class ControlWindowTest : public XWindowTest<::testing::TestWithParam<ControlLanguage>> {
 protected:
  // The driver's names, for the tests' scripts.
  using UiDriver = fixture::UiDriver;
  using UiNode = fixture::UiNode;
  using UiWindow = fixture::UiWindow;
  using NodeRole = widgets::NodeRole;

  explicit ControlWindowTest(std::string folder) : XWindowTest(std::move(folder), false) {}

  // Runs the window titled `title` and the language's code, mirrored in a right-to-left language,
  // with `body` until `script` returns.
  void run(std::string_view title, ControlWindow::Body body, const ControlWindow::DrivenScript& script) {
    const ControlLanguage& l = GetParam();
    window_.run_driven(fmt::format("{} {}", title, l.code), l.right_to_left, std::move(body), script);
  }
  template <class F>
  auto on_ui(F&& f) {
    return window_.on_ui(std::forward<F>(f));
  }

  ControlWindow window_;
};

// The node of that role and name, pressed through the driver, once it holds the keyboard focus;
// nullopt when it was not there or did not take the focus within the wait.
inline std::optional<fixture::UiNode> focus_node(fixture::UiDriver& driver, const fixture::UiWindow& w,
                                                 widgets::NodeRole role, std::string_view name) {
  const auto node = driver.wait_for_node(w, role, name);
  if (!node || !driver.press(w, *node)) return std::nullopt;
  return driver.wait_for_node(w, role, name, [](const fixture::UiNode& n) { return n.focused; });
}

}  // namespace zdtest
