#include "windows/main/main_app_creator.h"

#include <chrono>
#include <string>

#include "app/app.h"
#include "ui/theme/apply_theme.h"
#include "ui/theme/current_theme.h"
#include "ui/theme/theme_selection.h"
#include "ui/theme/theme_start_guard.h"
#include "ui/window/window_shell.h"
#include "ui/window/zoom.h"
#include "windows/main/main_frame.h"

namespace mainwin {

renderer::AppMaker main_app_creator(std::shared_ptr<MainInputsCell> inputs) {
  return [inputs = std::move(inputs)](const window::CreationContext& context, const std::string&,
                                      renderer::RendererCode)
             -> std::expected<std::unique_ptr<window::AppFrame>, std::string> {
    auto taken = inputs->take();
    if (!taken) return std::unexpected(taken.error());
    MainStart start = std::move(*taken);
    // The start loop has reported the renderer and paused the first-frame clock: from here until
    // the App stands the time is the program's own.
    window::set_desktop_scale(start.desktop_scale);
    if (zoom_env()) {
      window::set_zoom_factor(start.ui_scale);
    } else {
      window::set_zoom_level(start.ui_scale * 100.0);
    }
    window::apply_slow_start(offscreen_test_mode());

    store::LoadedList& list = start.list;
    (void)theme::select_start_theme(theme::theme_env_override(list.settings.theme));
    app::AppStart app_start{.runtime = start.runtime,
                            .requests = std::move(start.requests),
                            .wake = std::move(start.wake),
                            .items = std::move(list.items),
                            .settings = std::move(list.settings),
                            .queues = std::move(list.queues),
                            .columns = std::move(list.columns),
                            .next_id = list.next_id,
                            .mode = start.started_hidden ? app::AppStart::Mode::hidden : app::AppStart::Mode::normal};
    auto app = app::create_app(std::move(app_start));
    app->zoom = window::interface_factor();
    // Work the App goes on with step after step (a save's copy in slices) asks for ticks, not frames.
    app->step_soon = [] { window::tick_after(std::chrono::milliseconds(0)); };
    // The desktop's preference is learnt by the frame's theme check; until then the settings decide.
    (void)theme::exchange_dark_mode(theme::dark_mode_rule(app->settings.always_dark, false, false));
    theme::apply_theme(context.ui);
    auto frame = std::make_unique<MainFrame>(std::move(app), context.ui, std::move(start.stop));
    return frame;
  };
}

}  // namespace mainwin
