#pragma once
// The App in the main window: the window shell runs its logic step and UI update every frame, and
// drops it (the list saved) when the window closes. The UI update keeps the window and the App in
// step (zoom and interface size, the saved place and maximised state, raise and hide requests, the
// theme and the fonts of the UI language), draws the main chrome and runs the pass over the other
// windows.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <utility>
#include <string>

#include "app/actions/run_action.h"
#include "app/clipboard/clipboard_watch.h"
#include "ui/window/window_shell.h"
#include "windows/main/chrome_layout.h"
#include "windows/main/kept_facts.h"
#include "windows/droptarget/window_drops.h"
#include "windows/list/list_state.h"
#include "windows/main/main_action_window.h"
#include "windows/toolbar/main_toolbar.h"
#include "windows/tray/tray_step.h"

struct ImGuiContext;

namespace app {
struct App;
}
namespace fonts {
class TextShaper;
}
namespace text {
class TextPainter;
}

namespace mainwin {

class MainFrame final : public window::AppFrame {
 public:
  // `stop`: set from outside (a signal) to close the window without asking.
  MainFrame(std::unique_ptr<app::App> app, ImGuiContext* ui, std::shared_ptr<std::atomic<bool>> stop);
  ~MainFrame() override;
  MainFrame(const MainFrame&) = delete;
  MainFrame& operator=(const MainFrame&) = delete;

  void before_frame() override;
  bool close_requested() override;
  void logic_step() override;
  void ui_update() override;
  // The App's step between frames: a frame only when what the window shows changed.
  bool tick() override;

 private:
  void follow_zoom();
  void follow_restore();
  void follow_language();
  void keep_view_settings();
  void keep_geometry();
  void check_theme();
  void follow_window_requests();
  void draw_chrome();
  void draw_caption();
  [[nodiscard]] ChromeLayout main_layout() const;
  void draw_list(const ChromeLayout& layout);
  void restyle();
  // The App's next wish for a frame: soon ones are frames, the step's seconds-apart cadence a tick.
  void schedule_next();
  // A tick that only took the next slice of the list's facts; true when what the window shows
  // changed with them.
  bool facts_tick();
  // The next slice of a pass over the list asked for, without a frame.
  void ask_next_slice();

  std::unique_ptr<app::App> app_;
  ImGuiContext* ui_ = nullptr;
  std::shared_ptr<std::atomic<bool>> stop_;
  bool stopping_ = false;
  bool first_frame_ = true;
  bool stepped_in_tick_ = false;  // the frame a tick asked for needs no second step
  std::uint64_t shown_ = 0;      // shown_state of the last frame
  KeptFacts facts_;              // the list's facts, gathered again only after a change
  // The App's next step asked as a tick (its time), and a step asked at once (App::step_soon):
  // a tick before them only takes the next slice of the list's facts.
  std::optional<std::chrono::steady_clock::time_point> step_tick_at_;
  bool step_asked_ = false;
  // What the fonts and the style were last made for.
  std::optional<std::uint64_t> zoom_generation_;
  std::string font_language_;
  std::string audit_language_;
  std::optional<float> checked_at_zoom_;
  std::optional<std::pair<float, float>> unzoomed_size_;  // the main window's inner size at 100 %
  // The size the last zoom change left the window at, as the window manager and the screen let
  // it be (read while it settles, until zoom_settles_until_): a window still that size when the
  // zoom changes again keeps its size at 100 %.
  std::optional<std::pair<int, int>> zoomed_to_;
  std::optional<std::chrono::steady_clock::time_point> zoom_settles_until_;
  // The zoom changed while the window was maximised: the size it is restored to is made for it.
  bool restore_at_zoom_ = false;
  bool shown_hidden_ = false;
  // The desktop's dark preference is asked off the UI thread (the question may block).
  std::chrono::steady_clock::time_point next_theme_check_{};
  std::future<std::optional<bool>> desktop_dark_;
  std::optional<bool> desktop_dark_known_;
  std::unique_ptr<fonts::TextShaper> shaper_;
  std::unique_ptr<text::TextPainter> painter_;
  float shaper_pixels_ = 0;
  // The one command of this frame: the chrome's parts choose it, draw_chrome performs it last.
  app::ChosenAction chosen_;
  list::ListState list_;
  MainActionWindow action_window_;
  tray::TrayStep tray_{[] { window::wake_ui(); }};
  bool exit_asked_ = false;  // the close this frame asked for is an exit
  app::ClipboardWatch clipboard_;
  chrome::MainToolbar toolbar_;
  droptarget::WindowDrops drops_;  // drops onto the window and the floating drop target
};

}  // namespace mainwin
