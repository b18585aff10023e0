#pragma once
// The notification-area icon's part of the main window's frame: the icon made once, its menu kept
// in step with the App (limiter checks, main queue entries, tooltip, downloads in progress, the
// language), the commands its clicks sent performed, a minimized window taken to the icon, the
// answer to the main window's close while the icon exists, the wait for a notification area after
// a start with the session, and the memory handed back while the window is hidden. UI thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "i18n/catalogue.h"
#include "windows/tray/hidden_start.h"
#include "windows/tray/trim_schedule.h"
#include "windows/tray/tray.h"

namespace app {
struct App;
class ActionWindow;
}  // namespace app

namespace tray {

class TrayStep {
 public:
  // `repaint` asks for a frame from any thread (the icon's clicks come on its bus thread).
  explicit TrayStep(std::function<void()> repaint) : repaint_(std::move(repaint)) {}

  void step(app::App& app, app::ActionWindow& window);
  // The main window was asked to close. False: the close goes on and the program quits. True:
  // the close is cancelled, and the window hidden to the icon (`close_to_tray` on and the icon
  // visible) or minimized (the icon exists but can't be seen).
  bool keeps_window(app::App& app);

 private:
  void make(app::App& app);
  void keep_current(app::App& app);
  void follow_minimize(app::App& app);
  void wait_for_area(app::App& app, HiddenStart::Clock::time_point now);
  void keep_trimming(app::App& app, TrimSchedule::Clock::time_point now);
  void perform(app::App& app, app::ActionWindow& window, const TrayCommand& command);

  std::function<void()> repaint_;
  std::unique_ptr<Tray> tray_;
  bool tried_ = false;
  bool first_step_ = true;
  bool was_hidden_ = false;
  HiddenStart hidden_start_;
  TrimSchedule trims_;
  std::optional<intl::LanguageIndex> language_;
};

}  // namespace tray
