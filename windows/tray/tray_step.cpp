#include "windows/tray/tray_step.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <string_view>

#include "app/actions/run_action.h"
#include "app/app.h"
#include "app/slots/window_slots.h"
#include "app/list/list_ops.h"
#include "app/queues/queue_marks.h"
#include "app/step/logic_step.h"
#include "texts/ui_language.h"
#include "core/log.h"
#include "platform/free_memory.h"
#include "ui/window/internal/app_icon.h"
#include "ui/window/window_options.h"
#include "ui/window/window_shell.h"

namespace tray {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kTitle = "Zaro Download 0.5.2";

logging::Logger logger() { return logging::get("zarodownload::app"); }

bool env_is_one(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && std::string_view(value) == "1";
}

std::string translated(std::string_view english) { return std::string(i18n::tr(english)); }
bool right_to_left() { return i18n::catalogue().is_rtl(i18n::current_language()); }

std::string_view command_name(TrayAction action) {
  switch (action) {
    case TrayAction::Show: return "Show";
    case TrayAction::AddUrl: return "AddUrl";
    case TrayAction::Batch: return "Batch";
    case TrayAction::LimiterOn: return "LimiterOn";
    case TrayAction::LimiterOff: return "LimiterOff";
    case TrayAction::Scheduler: return "Scheduler";
    case TrayAction::StartQueue: return "StartQueue";
    case TrayAction::StopQueue: return "StopQueue";
    case TrayAction::Options: return "Options";
    case TrayAction::Exit: return "Exit";
    case TrayAction::ShowDownload: return "ShowDownload";
  }
  return "Show";
}

app::ActionKind action_kind(TrayAction action) {
  switch (action) {
    case TrayAction::AddUrl: return app::ActionKind::AddUrl;
    case TrayAction::Batch: return app::ActionKind::Batch;
    case TrayAction::LimiterOn: return app::ActionKind::LimiterOn;
    case TrayAction::LimiterOff: return app::ActionKind::LimiterOff;
    case TrayAction::Scheduler: return app::ActionKind::Scheduler;
    case TrayAction::StartQueue: return app::ActionKind::StartQueue;
    case TrayAction::StopQueue: return app::ActionKind::StopQueue;
    case TrayAction::Options: return app::ActionKind::Options;
    case TrayAction::Exit: return app::ActionKind::Exit;
    case TrayAction::Show:
    case TrayAction::ShowDownload: break;
  }
  return app::ActionKind::None;
}

}  // namespace

void TrayStep::make(app::App& app) {
  if (tried_) return;
  tried_ = true;
  if (env_is_one("VORQ_OFFSCREEN") && !env_is_one("VORQ_TEST_TRAY")) return;
  tray_ = Tray::build({repaint_, &translated, &right_to_left, std::string(kTitle), &window::internal::app_icon_pixels(),
                       window::internal::kIconSize, app.settings.speed_limit_on});
  if (!tray_) return;
  language_ = i18n::current_language();
  logger().info("tray icon shown");
}

void TrayStep::keep_current(app::App& app) {
  tray_->set_limiter(app.settings.speed_limit_on);
  if (!app.queues.empty()) tray_->set_queue_running(app::queue_running(app, 0));
  if (const auto language = i18n::current_language(); language != language_) {
    language_ = language;
    tray_->retranslate();
  }
  std::string tip(kTitle);
  if (const auto status = app::running_status_text(app)) tip += "\n" + *status;
  tray_->set_tooltip(std::move(tip));
  std::vector<TrayDownload> running;
  for (const auto& entry : app.items) {
    if (entry.job) running.push_back({entry.item.id, entry.item.file_name});
  }
  tray_->set_downloads(std::move(running));
}

void TrayStep::perform(app::App& app, app::ActionWindow& window, const TrayCommand& command) {
  if (command.action == TrayAction::ShowDownload) {
    logger().info("tray: {}({})", command_name(command.action), command.download);
    app::open_download(app, command.download);
    return;
  }
  logger().info("tray: {}", command_name(command.action));
  if (command.action == TrayAction::Show) {
    app.hidden = false;
    app.slots->main_window_raise = true;
    return;
  }
  app::Action action{action_kind(command.action)};
  // The main queue is the first.
  if (command.action == TrayAction::StartQueue || command.action == TrayAction::StopQueue) action.position = 0;
  app::run_action(app, action, std::nullopt, window);
}

// The window manager minimized the main window: with `minimize_to_tray` and a visible icon it
// goes to the icon instead, as a close does.
void TrayStep::follow_minimize(app::App& app) {
  SDL_Window* main = window::window_by_id(window::kMainWindowId);
  const bool minimised = main != nullptr && (SDL_GetWindowFlags(main) & SDL_WINDOW_MINIMIZED) != 0;
  if (!minimised || app.hidden || app.quitting || !app.settings.minimize_to_tray || !tray_->icon_visible()) return;
  logger().info("minimized to the notification area");
  app.hidden = true;
}

// After a start with the session the window stays hidden while a notification area shows the
// icon; without one it comes back minimized, so it can always be reached.
void TrayStep::wait_for_area(app::App& app, HiddenStart::Clock::time_point now) {
  if (!hidden_start_.active()) return;
  if (!app.hidden) {
    // Shown meanwhile (the icon, a second start, the drop target).
    hidden_start_.end();
    return;
  }
  app::request_repaint(app, 1s);
  const bool made = tray_ != nullptr;
  const bool visible = made && tray_->icon_visible();
  switch (hidden_start_.check(now, made, visible)) {
    case HiddenStart::Outcome::waiting: return;
    case HiddenStart::Outcome::shown_in_area:
      logger().info("started with the session: in the notification area ({} ms on)", hidden_start_.elapsed_ms(now));
      return;
    case HiddenStart::Outcome::minimized:
      logger().info("started with the session: no notification area within {} s of the icon: minimized ({} ms on)",
                    HiddenStart::kSeconds, hidden_start_.elapsed_ms(now));
      trims_.stop();
      app.hidden = false;
      window::command_window(window::kMainWindowId, window::WindowCommand::show);
      window::command_window(window::kMainWindowId, window::WindowCommand::minimise);
      return;
  }
}

// While the window is hidden the memory the program has freed goes back to the system now and
// then; each hiding starts the schedule again.
void TrayStep::keep_trimming(app::App& app, TrimSchedule::Clock::time_point now) {
  if (!app.hidden || app.quitting) {
    was_hidden_ = false;
    trims_.stop();
    return;
  }
  if (!was_hidden_) {
    was_hidden_ = true;
    trims_.start(now);
  }
  app::request_repaint(app, 1s);
  if (trims_.due(now)) platform::give_back_free_memory();
}

void TrayStep::step(app::App& app, app::ActionWindow& window) {
  const auto now = app.clocks.steady();
  if (first_step_) {
    first_step_ = false;
    // Hidden before the first step: the program was started with the session.
    if (app.hidden) hidden_start_.begin(now);
  }
  make(app);
  if (tray_) keep_current(app);
  wait_for_area(app, now);
  if (tray_) {
    while (auto command = tray_->next_command()) perform(app, window, *command);
    follow_minimize(app);
  }
  keep_trimming(app, now);
}

bool TrayStep::keeps_window(app::App& app) {
  if (app.quitting || !app.settings.close_to_tray) return false;
  // The setting promises that the downloads go on: without an icon that a notification area shows
  // (none could be made, or no panel shows it) the window is minimised instead of hidden.
  if (!tray_ || !tray_->icon_visible()) {
    if (tray_)
      logger().info("close: no visible tray icon; minimizing to the taskbar");
    else
      logger().info("close: no tray icon; minimizing to the taskbar");
    window::command_window(window::kMainWindowId, window::WindowCommand::minimise);
    return true;
  }
  logger().info("close: hidden to the notification area");
  app.hidden = true;
  return true;
}

}  // namespace tray
