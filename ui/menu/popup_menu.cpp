#include "ui/menu/popup_menu.h"

#include <SDL2/SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <cmath>
#include <memory>

#include "ui/menu/access_key.h"
#include "ui/menu/menu_layout.h"
#include "ui/menu/popup_keys.h"
#include "ui/text/classic_width.h"
#include "ui/text/style_shapers.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/frame_input.h"
#include "ui/widgets/mirror.h"
#include "ui/widgets/popup_frame.h"
#include "ui/widgets/popup_state.h"
#include "ui/window/window_shell.h"
#include "ui/window/zoom.h"

namespace chrome {
namespace {

using widgets::PopupKeyboardState;
using widgets::UiState;
using widgets::WidgetId;

WidgetId kb_id(WidgetId popup) { return widgets::state_id("kb", popup); }
WidgetId link_id(WidgetId popup) { return widgets::state_id("level-window", popup); }
WidgetId shown_id(WidgetId popup) { return widgets::state_id("shown", popup); }

// The owner's toolkit window stands for its viewport: each OS window keeps its own UI state.
std::uint64_t viewport_id() {
  ImGuiContext* ctx = ImGui::GetCurrentContext();
  return ctx && ctx->CurrentWindow ? ctx->CurrentWindow->RootWindow->ID : 0;
}

// The level's size in points: labels measured as the classic menus measure them and as shaped in
// the menu font at 100 %.
LevelSize measure_level(std::span<const MenuRow> rows) {
  const float size = theme::current_theme().sizes[theme::Size::font_ui];
  const float zoom = window::zoom_factor();
  const fonts::TextShaper& shaper = text::shaper(fonts::Family::ui, size > 0 ? size : 12.0f);
  LabelWidths widths;
  widths.classic = [](std::string_view t) { return static_cast<float>(text::classic_text_width(t)); };
  widths.shaped = [&](std::string_view t) { return shaper.width(t) / zoom; };
  return level_size(rows, widths);
}

void close_level(UiState& ui, WidgetId popup) {
  if (auto link = ui.take<std::shared_ptr<LevelLink>>(link_id(popup)); link && *link) {
    window::close_window((*link)->window);
    (*link)->refreshed = false;
  }
}

// Ends the popup: its keyboard record and its window go.
PopupOutcome end(UiState& ui, WidgetId popup, PopupOutcome outcome) {
  widgets::close_popup_by_keyboard(ui, popup);
  close_level(ui, popup);
  return outcome;
}

}  // namespace

WidgetId popup_id(std::string_view key) { return widgets::state_id("popup-sub", key); }

void open_popup_at_row(std::string_view key, std::uint32_t row) {
  widgets::ui_state().set(kb_id(popup_id(key)), PopupKeyboardState{row, std::nullopt});
}

void open_popup_at_first_row(std::string_view key) { open_popup_at_row(key, widgets::kNotChosen); }

std::optional<std::pair<float, float>> dismissed_at() {
  return widgets::ui_state().get<std::pair<float, float>>(widgets::dismissed_at_id(viewport_id()));
}

void forget_dismissed_at() { widgets::ui_state().remove<std::pair<float, float>>(widgets::dismissed_at_id(viewport_id())); }

PopupOutcome popup_frame(PopupMode mode, std::string_view key, float x, float y, std::span<const MenuRow> rows) {
  UiState& ui = widgets::ui_state();
  ImGuiContext* ctx = ImGui::GetCurrentContext();
  const WidgetId popup = popup_id(key);
  widgets::FrameInput& input = widgets::current_input();

  // The widget of the owner that has the focus gets it back when the popup closes.
  if (ctx && ctx->NavId != 0) widgets::set_popup_opener(ui, popup, ctx->NavId);

  auto link = ui.get_or<std::shared_ptr<LevelLink>>(link_id(popup), nullptr);
  if (link && !window::window_open(link->window)) link.reset();

  // The owner's keys of this frame and those the level's window saw; the pointer's highlight first.
  const widgets::PopupFrame frame = widgets::begin_popup_frame(ui, input, popup);
  PopupKeyboardState kb = ui.get_or<PopupKeyboardState>(kb_id(popup), {});
  if (kb.highlighted == widgets::kNotChosen) kb.highlighted = first_row(rows);
  if (link && link->pointer_row) kb.highlighted = *std::exchange(link->pointer_row, std::nullopt);
  if (!frame.keys.empty()) {
    const KeyResult r = handle_popup_keys(rows, frame.keys, kb.highlighted);
    if (r.end == KeyEnd::picked) return end(ui, popup, {PopupOutcome::Kind::picked, r.row, rows[r.row].value});
    if (r.end == KeyEnd::dismissed) return end(ui, popup, {PopupOutcome::Kind::dismissed});
    // Left and Right lead nowhere from a popup of its own: it starts again without a highlight.
    if (r.end == KeyEnd::step) kb.highlighted.reset();
  }
  ui.set(kb_id(popup), kb);

  // A row chosen in the level's window in its last frame.
  if (link && link->chosen && *link->chosen < rows.size()) {
    const std::size_t row = *link->chosen;
    return end(ui, popup, {PopupOutcome::Kind::picked, row, rows[row].value});
  }

  // The level on the screen: the anchor in screen pixels, placed on the monitor's work area.
  SDL_Window* owner = ctx ? window::window_of(ctx) : nullptr;
  int wx = 0, wy = 0;
  if (owner) SDL_GetWindowPosition(owner, &wx, &wy);
  const float zoom = window::zoom_factor();
  const LevelSize points = measure_level(rows);
  const LevelSize pixels{std::round(points.width * zoom), std::round(points.height * zoom)};
  const bool rtl = widgets::in_mirror_span();
  const Point at{static_cast<float>(wx) + x, static_cast<float>(wy) + y};
  const Point placed = place_level(at, pixels, std::nullopt, work_area_at(at), rtl);
  if (!link) {
    link = std::make_shared<LevelLink>();
    link->key = std::string(key);
    link->mode = mode;
    link->rows.assign(rows.begin(), rows.end());
    link->hot = kb.highlighted;
    link->right_to_left = rtl;
    if (open_level_window(link, placed, pixels) == 0) return {PopupOutcome::Kind::dismissed};
    ui.set(link_id(popup), link);
  } else {
    const window::Rect want{static_cast<int>(std::lround(placed.x)), static_cast<int>(std::lround(placed.y)),
                            static_cast<int>(pixels.width), static_cast<int>(pixels.height)};
    if (window::outer_rect(link->window) != want) window::set_outer_rect(link->window, want);
  }
  link->rows.assign(rows.begin(), rows.end());
  link->hot = kb.highlighted;
  link->right_to_left = rtl;
  link->mode = mode;
  link->refreshed = true;

  // What the level's window noted: its focus and its keys (handled in the next frame).
  widgets::note_popup_input(ui, popup, std::exchange(link->focused, false), std::exchange(link->keys, {}));
  const bool owner_focused = owner && (SDL_GetWindowFlags(owner) & SDL_WINDOW_INPUT_FOCUS) != 0;
  const widgets::PopupFrameEnd done = widgets::end_popup_frame(ui, frame, input, popup, shown_id(popup), viewport_id(),
                                                               widgets::pass_number(), owner_focused, ImGui::GetTime());
  if (done.repaint_after) {
    window::repaint_after(std::chrono::milliseconds(static_cast<long>(std::ceil(*done.repaint_after * 1000))));
  }
  if (done.close) {
    close_level(ui, popup);
    return {PopupOutcome::Kind::dismissed};
  }
  return {};
}

}  // namespace chrome
