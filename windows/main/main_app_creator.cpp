#include "windows/main/main_app_creator.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "app/app.h"
#include "core/log.h"
#include "texts/ui_language.h"
#include "ui/theme/apply_theme.h"
#include "ui/theme/current_theme.h"
#include "ui/theme/theme_selection.h"
#include "ui/theme/theme_start_guard.h"
#include "ui/window/window_shell.h"
#include "ui/window/zoom.h"
#include "windows/main/main_frame.h"
#include "windows/main/main_window_place.h"
#include "windows/main/ui_fonts.h"

namespace mainwin {
namespace {

// What the zoom, the theme and the UI language are set from.
std::tuple<std::uint16_t, std::string, std::optional<std::string>> look_of(const settings::Settings& s) {
  return {s.interface_size, s.theme, s.language};
}

void take_look(const settings::Settings& s) {
  const float scale = ui_scale(zoom_env(), s.interface_size);
  if (zoom_env()) {
    window::set_zoom_factor(scale);
  } else {
    window::set_zoom_level(scale * 100.0);
  }
  (void)theme::select_start_theme(theme::theme_env_override(s.theme));
  i18n::set_language_by_code(s.language ? std::optional<std::string_view>(*s.language) : std::nullopt);
}

}  // namespace

renderer::AppMaker main_app_creator(std::shared_ptr<MainInputsCell> inputs) {
  return [inputs = std::move(inputs)](const window::CreationContext& context, const std::string&,
                                      renderer::RendererCode)
             -> std::expected<std::unique_ptr<window::AppFrame>, std::string> {
    auto taken = inputs->take();
    if (!taken) return std::unexpected(taken.error());
    MainStart start = std::move(*taken);
    // The start loop has reported the renderer and paused the first-frame clock: from here until
    // the App stands the time is the program's own. The zoom, the theme, the UI language and its
    // fonts are made ready while the list still loads, as the settings read ahead ask.
    window::set_desktop_scale(start.desktop_scale);
    take_look(start.read_ahead);
    install_ui_fonts(ui_language_code(start.read_ahead));
    window::apply_slow_start(offscreen_test_mode());
    // The list's load has run beside the window's start; the App needs it whole.
    LoadedStart loaded = start.list();
    app::AppStart& app_start = loaded.app;
    if (loaded.window != start.window) {
      // The settings read ahead were not those of the list the load kept (a file whose items do
      // not read, a backup read instead): the window takes the kept list's place and size.
      logging::get("zarodownload::window").info("the loaded list places the window elsewhere");
      place_main_window(context.window, loaded.window);
    }
    // The first frame asks for the fonts of another look (MainFrame::before_frame).
    if (look_of(app_start.settings) != look_of(start.read_ahead)) take_look(app_start.settings);

    app_start.runtime = start.runtime;
    app_start.requests = std::move(start.requests);
    app_start.wake = std::move(start.wake);
    app_start.mode = start.started_hidden ? app::AppStart::Mode::hidden : app::AppStart::Mode::normal;
    auto app = app::create_app(std::move(app_start));
    app->zoom = window::interface_factor();
    if (start.serve) start.serve(*app);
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
