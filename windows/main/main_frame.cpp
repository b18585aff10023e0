#include "windows/main/main_frame.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "app/app.h"
#include "app/saving/list_saving.h"
#include "app/slots/window_slots.h"
#include "app/step/logic_step.h"
#include "texts/ui_language.h"
#include "core/log.h"
#include "crash/wiring.h"
#include "ui/dialog/dialog_runner.h"
#include "ui/fonts/font_install.h"
#include "ui/fonts/text_shaper.h"
#include "ui/text/fit_audit.h"
#include "ui/text/text_painter.h"
#include "ui/text/ui_translation.h"
#include "ui/theme/apply_theme.h"
#include "ui/theme/current_theme.h"
#include "ui/theme/desktop_settings.h"
#include "ui/theme/theme_selection.h"
#include "ui/menu/popup_menu.h"
#include "ui/widgets/dialog_state.h"
#include "ui/widgets/frame_input.h"
#include "ui/widgets/mirror.h"
#include "ui/widgets/ui_state.h"
#include "ui/window/caption_bar.h"
#include "ui/window/keep_on_monitor.h"
#include "ui/window/whole_surface.h"
#include "ui/window/window_options.h"
#include "ui/window/window_styling.h"
#include "ui/window/zoom.h"
#include "windows/main/app_pickers.h"
#include "windows/main/asked_screen.h"
#include "windows/main/chrome_layout.h"
#include "windows/main/dialog_pass.h"
#include "windows/main/empty_list_notice.h"
#include "windows/main/frame_wish.h"
#include "windows/main/main_start.h"
#include "windows/main/restart_save.h"
#include "windows/main/shortcut_keys.h"
#include "windows/main/ui_fonts.h"
#include "windows/main/shown_state.h"
#include "windows/main/status_strip.h"
#include "windows/main/window_close.h"
#include "windows/list/download_list.h"
#include "windows/menus/main_menubar.h"
#include "windows/categories/categories_panel.h"

namespace mainwin {
namespace {

using namespace std::chrono_literals;
using window::kMainWindowId;

logging::Logger& logger() {
  static logging::Logger log = logging::get("zarodownload::app");
  return log;
}

std::int32_t saturate(double pixels) {
  return static_cast<std::int32_t>(std::clamp(std::round(pixels), double(std::numeric_limits<std::int32_t>::min()),
                                              double(std::numeric_limits<std::int32_t>::max())));
}

}  // namespace

MainFrame::MainFrame(std::unique_ptr<app::App> app, ImGuiContext* ui, std::shared_ptr<std::atomic<bool>> stop)
    : app_(std::move(app)), ui_(ui), stop_(std::move(stop)), shown_hidden_(app_->hidden), action_window_(ui, &clipboard_) {
  set_running_app(app_.get());
  // A step asked at once is the App's, not a slice of the facts: the tick it brings runs the step.
  if (app_->step_soon) {
    app_->step_soon = [this, ask = std::move(app_->step_soon)] {
      step_asked_ = true;
      ask();
    };
  }
}

MainFrame::~MainFrame() {
  set_running_app(nullptr);
  painter_.reset();
  shaper_.reset();
  // The App's shutdown: workers stopped, the last hand-offs taken, the list written.
  app::drop_app(std::move(app_));
}

// The themed style at the current zoom (scaled from the theme's sizes, never from a scaled style).
void MainFrame::restyle() { theme::sync_ctx_style(ui_); }

// Outside the frame: the fonts and the style follow the zoom and the UI language.
void MainFrame::before_frame() {
  // The controls that translate their own captions follow the UI language.
  text::set_ui_language(&i18n::catalogue(), i18n::current_language());
  const std::string language = ui_language_code(app_->settings);
  const std::uint64_t generation = window::zoom_generation();
  if (zoom_generation_ == generation && font_language_ == language) return;
  install_ui_fonts(language);
  if (zoom_generation_ != generation) restyle();
  zoom_generation_ = generation;
  font_language_ = language;
}

// With close_to_tray a close hides or minimizes the window instead; an exit asked for (a hand-off's
// exit, a queue's end, a confirmed question) quits all the same.
bool MainFrame::close_requested() {
  const bool exit = std::exchange(exit_asked_, false);
  return (exit || !tray_.keeps_window(*app_)) && close_main_window(*app_);
}

void MainFrame::logic_step() {
  if (stop_ && stop_->load() && !stopping_) {
    // A signal: the window closes as after an exit that nobody can refuse.
    stopping_ = true;
    logger().info("stopping on a signal");
    app_->quitting = true;
    window::request_close();
  }
  if (stepped_in_tick_) {
    stepped_in_tick_ = false;
    return;
  }
  if (app::logic_step(*app_)) window::note_outside_work();
  tray_.step(*app_, action_window_);
  app::watch_clipboard(*app_, clipboard_, system_clipboard_text);
  // A tick that draws no frame must not leave the step's busy mark for the freeze watch to find.
  crash::note_step_end();
}

bool MainFrame::tick() {
  const bool step_due = step_asked_ || (step_tick_at_ && *step_tick_at_ <= std::chrono::steady_clock::now()) ||
                        (stop_ && stop_->load());
  if (facts_.passing() && !step_due) return facts_tick();
  step_asked_ = false;
  step_tick_at_.reset();
  check_theme();
  logic_step();
  const auto soon = app_->repaint_at && !tick_only(*app_->repaint_at - std::chrono::steady_clock::now());
  if (soon || stopping_ || shown_state(*app_, facts_.facts(*app_)) != shown_) {
    stepped_in_tick_ = true;
    return true;
  }
  schedule_next();
  ask_next_slice();
  return false;
}

bool MainFrame::facts_tick() {
  // The App's own tick, which this one came before, is asked again.
  if (step_tick_at_) {
    window::tick_after(std::chrono::ceil<std::chrono::milliseconds>(*step_tick_at_ - std::chrono::steady_clock::now()));
  }
  if (!facts_.go_on(*app_)) {
    ask_next_slice();
    return false;
  }
  if (shown_state(*app_, facts_.kept()) == shown_) return false;
  // The frame shows the facts; the App's step waits for its time.
  stepped_in_tick_ = true;
  return true;
}

void MainFrame::ask_next_slice() {
  if (facts_.passing()) window::tick_after(0ms);
}

void MainFrame::schedule_next() {
  if (!app_->repaint_at) return;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*app_->repaint_at - std::chrono::steady_clock::now());
  const auto delay = std::max(left, 0ms);
  if (tick_only(delay)) {
    window::tick_after(delay);
    step_tick_at_ = std::chrono::steady_clock::now() + delay;
  } else {
    window::repaint_after(delay);
  }
  app_->repaint_at.reset();
}

void MainFrame::ui_update() {
  // The chrome reads the list's facts several times a frame; they are taken once, here, and
  // dropped at the frame's end (actions of this frame change the list for the next one).
  app_->frame_facts = facts_.facts(*app_);
  // What this frame shows (the App as it is drawn, before the frame's own actions change it): a
  // later step that leaves it so needs no frame.
  shown_ = shown_state(*app_, *app_->frame_facts);
  crash::note_phase(crash::PhaseKind::ui);
  crash::note_window_shown("main");
  follow_restore();
  follow_zoom();
  follow_language();
  keep_view_settings();
  keep_geometry();
  check_theme();
  follow_window_requests();
  open_asked_screens(*app_, {list_, drops_, action_window_});
  draw_chrome();
  if (dialog_pass(*app_).close_main_window) {
    exit_asked_ = true;
    window::request_close();
  }
  run_app_pickers(*app_, action_window_);
  // What this frame's windows added is on disk before they close.
  app::record_new_rows(*app_);
  for (const std::string& id : dialog::open_dialog_ids()) crash::note_window_shown(id);
  (void)crash::log_window_changes();
  app_->frame_facts.reset();
  schedule_next();
  ask_next_slice();
  crash::note_frame_end();
  if (first_frame_) {
    first_frame_ = false;
    crash::note_first_frame();
  }
}

// The zoom keys change the program's factor; the App and the interface size setting follow it,
// and the main window grows or shrinks with it, so that what it shows at one size it shows at
// every other (Ctrl+0 brings back the size it had at 100 %).
void MainFrame::follow_zoom() {
  const float h = window::interface_factor();
  const float l = app_->zoom;
  const std::uint16_t level = window::nearest_zoom_level(window::zoom_percent(h));
  if (!zoom_env() && app_->settings.interface_size != level) {
    app_->settings.interface_size = level;
    app_->dirty = true;
  }
  const float pixels_per_point = window::zoom_factor();
  const auto outer = window::outer_rect(kMainWindowId);
  if (h == l) {
    if (zoom_settles_until_) {
      if (SDL_Window* w = window::window_by_id(kMainWindowId)) {
        int width = 0, height = 0;
        SDL_GetWindowSize(w, &width, &height);
        zoomed_to_ = std::pair{width, height};
      }
      if (std::chrono::steady_clock::now() >= *zoom_settles_until_) zoom_settles_until_.reset();
    }
    if (checked_at_zoom_ != h && outer) {
      window::keep_on_monitor(kMainWindowId, window::kMainWindowFitMinimum);
      checked_at_zoom_ = h;
    }
    if (outer) {
      dialogs::set_main_rect({.left = float(outer->x) / pixels_per_point,
                              .top = float(outer->y) / pixels_per_point,
                              .right = float(outer->x + outer->width) / pixels_per_point,
                              .bottom = float(outer->y + outer->height) / pixels_per_point,
                              .pixels_per_point = pixels_per_point});
    }
    return;
  }
  app_->zoom = h;
  logger().info("interface size {}%", window::zoom_percent(h));
  if (SDL_Window* w = window::window_by_id(kMainWindowId)) {
    // The size the window has at the old zoom, read before the new least size: SDL grows the
    // window to that at once, which would count as the window's own size.
    int width = 0, height = 0;
    SDL_GetWindowSize(w, &width, &height);
    SDL_SetWindowMinimumSize(w, static_cast<int>(std::lround(window::kMinimumInnerSize.width * pixels_per_point)),
                             static_cast<int>(std::lround(window::kMinimumInnerSize.height * pixels_per_point)));
    // A maximised window keeps the screen; its size to come back to is the window manager's.
    const Uint32 flags = SDL_GetWindowFlags(w);
    if (l > 0 && (flags & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN)) == 0) {
      // Its size at 100 %, kept unrounded so that steps of the zoom add up no rounding (taken
      // afresh when the window's size is another than the zoom left it: the user resized it). A
      // size the screen or the window's least size made of the zoom's is still the zoom's own,
      // and so is any size while the last change settles (the keys pressed in a quick run).
      const bool settling = zoom_settles_until_ && std::chrono::steady_clock::now() < *zoom_settles_until_;
      const bool as_zoom_left_it = settling || zoomed_to_ == std::pair{width, height};
      if (!unzoomed_size_ || (!as_zoom_left_it && (std::lround(unzoomed_size_->first * l) != width ||
                                                   std::lround(unzoomed_size_->second * l) != height))) {
        unzoomed_size_ = {width / l, height / l};
      }
      SDL_SetWindowSize(w, static_cast<int>(std::lround(unzoomed_size_->first * h)),
                        static_cast<int>(std::lround(unzoomed_size_->second * h)));
      // What the window manager makes of the size comes in the next frames.
      SDL_GetWindowSize(w, &width, &height);
      zoomed_to_ = std::pair{width, height};
      constexpr auto kSettle = std::chrono::milliseconds(1000);
      zoom_settles_until_ = std::chrono::steady_clock::now() + kSettle;
      // Drawn again at its new size, once the X server and the OpenGL driver have taken it (SDL
      // reports no change for a size it set itself), and once it settled.
      window::repaint_after(std::chrono::milliseconds(0));
      window::repaint_after(std::chrono::milliseconds(100));
      window::repaint_after(kSettle);
    } else if (l > 0 && !zoom_env() && !offscreen_test_mode()) {
      // The size it comes back to, and opens at after a restart, was made for the old zoom: it
      // grows or shrinks with the zoom too, and is given to the window once it is restored.
      if (auto& kept = app_->settings.window; kept && kept->width > 0 && kept->height > 0) {
        kept->width = saturate(std::round(static_cast<double>(kept->width) * h / l));
        kept->height = saturate(std::round(static_cast<double>(kept->height) * h / l));
        app_->dirty = true;
        restore_at_zoom_ = true;
      }
    }
  }
}

// A window maximised when the zoom changed is given, once restored, the size kept for it (made
// for the zoom it has now), and is then checked to fit the screen: the window manager brings back
// the size it had before, made for the old zoom, which cuts the toolbar at a larger one.
void MainFrame::follow_restore() {
  if (!restore_at_zoom_) return;
  SDL_Window* w = window::window_by_id(kMainWindowId);
  if (!w) return;
  const Uint32 flags = SDL_GetWindowFlags(w);
  constexpr Uint32 kNotRestored = SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN;
  if ((flags & kNotRestored) != 0) return;
  restore_at_zoom_ = false;
  const auto& kept = app_->settings.window;
  if (!kept || kept->width <= 0 || kept->height <= 0) return;
  SDL_SetWindowSize(w, kept->width, kept->height);
  unzoomed_size_.reset();
  checked_at_zoom_.reset();
  window::repaint_after(std::chrono::milliseconds(0));
  window::repaint_after(std::chrono::milliseconds(100));
}

void MainFrame::follow_language() {
  const std::string code(i18n::catalogue().language_code(i18n::current_language()));
  if (code == audit_language_) return;
  audit_language_ = code;
  text::set_audit_language(code);
}

void MainFrame::keep_view_settings() {
  settings::Settings& s = app_->settings;
  const std::array<bool, 4> branches{app_->branch_all, app_->branch_unfinished, app_->branch_finished,
                                     app_->branch_queues};
  if (s.show_categories != app_->show_categories) {
    s.show_categories = app_->show_categories;
    app_->dirty = true;
  }
  for (std::size_t i = 0; i < branches.size(); ++i) {
    if (s.branches[i] == branches[i]) continue;
    s.branches[i] = branches[i];
    app_->dirty = true;
  }
  if (s.view != std::optional<settings::View>(app_->view)) {
    s.view = app_->view;
    app_->dirty = true;
  }
}

// The place and size the next start opens at; not while tests move the window away or a zoom is
// forced, since neither is the user's choice.
void MainFrame::keep_geometry() {
  if (offscreen_test_mode() || zoom_env() || app_->quitting) return;
  SDL_Window* w = window::window_by_id(kMainWindowId);
  if (!w) return;
  const Uint32 flags = SDL_GetWindowFlags(w);
  if (flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) return;
  const bool maximized = (flags & SDL_WINDOW_MAXIMIZED) != 0;
  if (app_->settings.window_maximized != maximized) {
    app_->settings.window_maximized = maximized;
    app_->dirty = true;
  }
  if (maximized) return;
  const auto outer = window::outer_rect(kMainWindowId);
  if (!outer) return;
  int width = 0, height = 0;
  SDL_GetWindowSize(w, &width, &height);
  const settings::WindowPlacement place{
      .x = outer->x, .y = outer->y, .width = saturate(width), .height = saturate(height)};
  if (app_->settings.window != place) {
    app_->settings.window = place;
    app_->dirty = true;
  }
}

// Every 2 s: theme files that changed, the native theme's accent and the desktop's dark preference.
void MainFrame::check_theme() {
  const auto now = std::chrono::steady_clock::now();
  if (desktop_dark_.valid() && desktop_dark_.wait_for(0s) == std::future_status::ready) {
    desktop_dark_known_ = desktop_dark_.get();
  }
  if (now < next_theme_check_) return;
  next_theme_check_ = now + 2s;
  if (!desktop_dark_.valid()) desktop_dark_ = std::async(std::launch::async, [] { return desktop::prefers_dark(); });
  bool changed = theme::reload_pywal_theme();
  changed = theme::refresh_native_theme() || changed;
  const settings::Settings& s = app_->settings;
  const bool dark = theme::dark_mode_rule(s.always_dark, s.dark_mode_support, desktop_dark_known_.value_or(false));
  const bool dark_changed = theme::exchange_dark_mode(dark) != dark;
  if (dark_changed) crash::note_dark(dark);
  if (!changed && !dark_changed) return;
  ImGuiContext* main = ui_;
  window::for_each_open_window([&](ImGuiContext* context, SDL_Window*) {
    if (changed) theme::apply_visuals(context);
    theme::sync_ctx_style(context);
    if (context == main) restyle();
  });
  window::repaint_after(0ms);
}

// The App's wishes for its window: come forward (a second start, a hand-off), or hide.
void MainFrame::follow_window_requests() {
  if (app_->slots->main_window_raise) {
    app_->slots->main_window_raise = false;
    app_->hidden = false;
    // Restoring also un-maximises: a maximised window, minimised or not, comes back as it was by
    // being shown again and raised, and only a minimised one that was not maximised is restored.
    SDL_Window* const w = window::window_by_id(kMainWindowId);
    const Uint32 flags = w != nullptr ? SDL_GetWindowFlags(w) : 0;
    window::command_window(kMainWindowId, window::WindowCommand::show);
    if ((flags & SDL_WINDOW_MINIMIZED) != 0 && (flags & SDL_WINDOW_MAXIMIZED) == 0) {
      window::command_window(kMainWindowId, window::WindowCommand::restore);
    }
    window::command_window(kMainWindowId, window::WindowCommand::raise);
    if (!offscreen_test_mode()) window::command_window(kMainWindowId, window::WindowCommand::focus);
    shown_hidden_ = false;
  }
  if (app_->hidden != shown_hidden_ && !app_->quitting) {
    shown_hidden_ = app_->hidden;
    window::command_window(kMainWindowId, shown_hidden_ ? window::WindowCommand::hide : window::WindowCommand::show);
  }
}

// The program's own caption when the theme draws captions (the window is borderless then): the
// title with Close, Maximize and Minimize, which act as the window manager's would.
void MainFrame::draw_caption() {
  SDL_Window* window = window::window_by_id(kMainWindowId);
  if (window == nullptr || !window::window_draws_caption(window)) return;
  static constexpr window::CaptionButtonRequest kButtons[] = {
      {window::CaptionButton::close}, {window::CaptionButton::maximise}, {window::CaptionButton::minimise}};
  const float width = ImGui::GetIO().DisplaySize.x / window::zoom_factor();
  const window::CaptionResult caption =
      window::caption_bar({0, 0, width, window::kCaptionHeight}, SDL_GetWindowTitle(window), kButtons,
                          {&i18n::catalogue(), i18n::current_language()});
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + window::kCaptionHeight * window::zoom_factor()));
  if (!caption.pressed) return;
  switch (*caption.pressed) {
    case window::CaptionButton::close:
      if (close_requested()) window::request_close();
      break;
    case window::CaptionButton::maximise:
      window::command_window(kMainWindowId, (SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED) != 0
                                                ? window::WindowCommand::restore
                                                : window::WindowCommand::maximise);
      break;
    case window::CaptionButton::minimise:
      window::command_window(kMainWindowId, window::WindowCommand::minimise);
      break;
    case window::CaptionButton::hide_to_tray: break;
  }
}

void MainFrame::draw_chrome() {
  const float zoom = window::zoom_factor();
  const float pixels = std::round(theme::current_theme().sizes[theme::Size::font_ui] * zoom);
  if (!shaper_ || shaper_pixels_ != pixels) {
    painter_.reset();
    shaper_ = std::make_unique<fonts::TextShaper>(fonts::Family::ui, pixels);
    painter_ = std::make_unique<text::TextPainter>(*shaper_);
    shaper_pixels_ = pixels;
  }
  const ImGuiIO& io = ImGui::GetIO();
  // No background of its own: the frame starts cleared to the window colour, and on a CPU
  // rasteriser a fill over the whole window again cost as much as all the chrome drawn on it.
  window::begin_whole_surface("main", ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoBackground);
  // The key that moves the focus shows its mark wherever it lands (ui_state.h).
  (void)widgets::update_keyboard_in_use(ImGui::GetCurrentWindow()->RootWindow->ID);
  const ChromeLayout layout = main_layout();
  draw_caption();
  {
    // Every x drawn below is mirrored across the window in a right-to-left UI.
    const widgets::MirrorScope mirror(0, layout.width * zoom, layout.right_to_left);
    // The menu bar and its open menu, from the layout's origin.
    ImGui::SetCursorScreenPos(ImVec2(layout.origin_x * zoom, layout.origin_y * zoom));
    menus::main_menubar(*app_, chosen_);

    toolbar_.draw(*app_, layout.origin_x, layout.origin_y, layout.width, chosen_);

    // The categories panel with its splitter, then the list beside it (where a drag of the
    // splitter just put it).
    categories::categories_panel(*app_, *painter_, {zoom, layout.width, layout.origin_y, layout.status.max_y}, chosen_);
    draw_list(main_layout());
    if (auto command = empty_list_notice(*app_, main_layout().list, list_.rows.size())) chosen_.choose(std::move(*command));
    draw_status_strip(strip_texts(*app_, list_.rows.size()), *painter_, *shaper_, layout.status);
  }
  drops_.follow(*app_, chosen_);
  // The window's own keys, when nothing else chose a command and no menu or popup is open.
  if (!chosen_.chosen() && !toolbar_.menu_open() && !chrome::popup_open_this_frame()) {
    if (auto action = shortcut_action(widgets::current_input(), ImGui::GetIO().WantTextInput)) {
      chosen_.choose(std::move(*action));
    }
  }
  window::end_whole_surface();
  chosen_.perform(*app_, action_window_);
}

// The layout of this frame, from the window's size in points, the caption and the panel's setting.
ChromeLayout MainFrame::main_layout() const {
  const float zoom = window::zoom_factor();
  const ImVec2 size = ImGui::GetIO().DisplaySize;
  SDL_Window* window = window::window_by_id(kMainWindowId);
  const bool own_caption = window != nullptr && window::window_draws_caption(window);
  return chrome_layout({.width = size.x / zoom,
                        .height = size.y / zoom,
                        .caption_height = own_caption ? window::kCaptionHeight : 0.0f,
                        .show_categories = app_->show_categories,
                        .categories_width = categories::shown_width_setting(app_->settings.categories_width,
                                                                            app_->items.size(), painter_->measure(), zoom),
                        .right_to_left = i18n::catalogue().is_rtl(i18n::current_language())});
}

// The download list in its place.
void MainFrame::draw_list(const ChromeLayout& layout) {
  list::download_list(*app_, list_, *painter_, layout.on_screen(layout.list), window::zoom_factor(), layout.right_to_left,
                      chosen_);
}

}  // namespace mainwin
