#include "ui/menu/popup_menu.h"

#include <SDL2/SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <cmath>
#include <memory>

#include "core/log.h"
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
WidgetId link_id(WidgetId popup, unsigned depth) { return widgets::state_id(depth == 0 ? "level-window" : "level-window-1", popup); }
WidgetId open_id(WidgetId popup) { return widgets::state_id("open-submenu", popup); }
WidgetId shown_id(WidgetId popup) { return widgets::state_id("shown", popup); }
WidgetId open_pass_id() { return widgets::state_id("popup-open-pass"); }

// Why a popup closed without a choice, for a log read when a menu did not stay open.
void log_dismissal(std::string_view key, std::string_view why) {
  static logging::Logger log = logging::get("zarodownload::menus");
  log.debug("popup {} closed: {}", key, why);
}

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

// The top of row `row` from its level's top, in points.
float row_top(std::span<const MenuRow> rows, std::size_t row) {
  float y = kFirstRowTop;
  for (std::size_t i = 0; i < row && i < rows.size(); ++i) {
    y += rows[i].kind == RowKind::separator ? kSeparatorHeight : kRowHeight;
  }
  return y;
}

// Whether the first level's window was closed by someone else (the window manager, another
// program) while the owner showed the popup in its last frame: a window that the owner stopped
// showing closes itself, and then the popup counts as opened anew.
bool closed_from_outside(UiState& ui, WidgetId popup) {
  const auto link = ui.get_or<std::shared_ptr<LevelLink>>(link_id(popup, 0), nullptr);
  const auto timing = ui.get<widgets::PopupTiming>(shown_id(popup));
  return link && !window::window_open(link->window) && timing && timing->last_pass + 1 == widgets::pass_number();
}

std::shared_ptr<LevelLink> level_link(UiState& ui, WidgetId popup, unsigned depth) {
  auto link = ui.get_or<std::shared_ptr<LevelLink>>(link_id(popup, depth), nullptr);
  if (link && !window::window_open(link->window)) link.reset();
  return link;
}

void close_level(UiState& ui, WidgetId popup, unsigned depth) {
  if (auto link = ui.take<std::shared_ptr<LevelLink>>(link_id(popup, depth)); link && *link) {
    window::close_window((*link)->window);
    (*link)->refreshed = false;
  }
}

// Ends the popup: its keyboard record, its open submenu and its windows go, and its focus timer:
// opened again (in this frame too) it counts as opened anew.
PopupOutcome end(UiState& ui, WidgetId popup, PopupOutcome outcome) {
  widgets::close_popup_by_keyboard(ui, popup);
  ui.remove<widgets::PopupTiming>(shown_id(popup));
  ui.remove<std::uint32_t>(open_id(popup));
  close_level(ui, popup, 1);
  close_level(ui, popup, 0);
  return outcome;
}

// The rows of the first level's open submenu, none when that row is not a submenu.
const MenuRow* open_submenu(std::span<const MenuRow> rows, std::optional<std::uint32_t> open) {
  if (!open || *open >= rows.size() || rows[*open].kind != RowKind::submenu) return nullptr;
  return &rows[*open];
}

PopupOutcome picked(std::span<const MenuRow> rows, std::size_t row, std::optional<std::size_t> sub_row) {
  const MenuRow& r = rows[row];
  const std::uint64_t value = sub_row ? r.children[*sub_row].value : r.value;
  return {PopupOutcome::Kind::picked, row, value, sub_row, 0};
}

// Shows level `depth` with `rows` at `placed` (screen pixels), opening its window when needed.
std::shared_ptr<LevelLink> show_level(UiState& ui, WidgetId popup, unsigned depth, std::shared_ptr<LevelLink> link,
                                      PopupMode mode, std::string_view key, std::span<const MenuRow> rows,
                                      Point placed, LevelSize pixels, bool rtl) {
  if (!link) {
    link = std::make_shared<LevelLink>();
    link->depth = depth;
    link->key = std::string(key);
    link->mode = mode;
    link->rows.assign(rows.begin(), rows.end());
    link->right_to_left = rtl;
    if (open_level_window(link, placed, pixels) == 0) return nullptr;
    ui.set(link_id(popup, depth), link);
  } else {
    const window::Rect want{static_cast<int>(std::lround(placed.x)), static_cast<int>(std::lround(placed.y)),
                            static_cast<int>(pixels.width), static_cast<int>(pixels.height)};
    if (window::outer_rect(link->window) != want) window::set_outer_rect(link->window, want);
  }
  link->rows.assign(rows.begin(), rows.end());
  link->right_to_left = rtl;
  link->mode = mode;
  link->refreshed = true;
  return link;
}

}  // namespace

WidgetId popup_id(std::string_view key) { return widgets::state_id("popup-sub", key); }

void open_popup_at_row(std::string_view key, std::uint32_t row) {
  widgets::ui_state().set(kb_id(popup_id(key)), PopupKeyboardState{row, std::nullopt});
}

void open_popup_at_first_row(std::string_view key) { open_popup_at_row(key, widgets::kNotChosen); }

void open_popup_submenu(std::string_view key, std::uint32_t row) {
  widgets::set_keyboard_cues();
  UiState& ui = widgets::ui_state();
  const WidgetId popup = popup_id(key);
  ui.set(open_id(popup), row);
  ui.set(kb_id(popup), PopupKeyboardState{row, 0u});
}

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

  // A window that hides (to the notification area, minimised) takes its popups with it.
  if (SDL_Window* owner = ctx ? window::window_of(ctx) : nullptr;
      owner && (SDL_GetWindowFlags(owner) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0) {
    PopupOutcome hidden{PopupOutcome::Kind::dismissed};
    hidden.for_good = true;
    log_dismissal(key, "its window is hidden or minimised");
    return end(ui, popup, hidden);
  }

  if (closed_from_outside(ui, popup)) {
    PopupOutcome closed{PopupOutcome::Kind::dismissed};
    closed.for_good = true;
    log_dismissal(key, "its level's window was closed from outside");
    return end(ui, popup, closed);
  }
  std::shared_ptr<LevelLink> level = level_link(ui, popup, 0);
  std::shared_ptr<LevelLink> sub = level_link(ui, popup, 1);

  // The owner's keys of this frame and those the levels' windows saw; the pointer's doings first.
  const widgets::PopupFrame frame = widgets::begin_popup_frame(ui, input, popup);
  const PopupKeyboardState kb = ui.get_or<PopupKeyboardState>(kb_id(popup), {});
  MenuKeyState keys{kb.highlighted, ui.get<std::uint32_t>(open_id(popup)), kb.in_submenu};
  if (keys.hot == widgets::kNotChosen) keys.hot = first_row(rows);
  if (level) {
    if (level->pointer_row) keys.hot = *std::exchange(level->pointer_row, std::nullopt);
    if (const auto asked = std::exchange(level->open_request, std::nullopt); asked && open_submenu(rows, *asked)) {
      if (keys.open != asked) keys.sub_hot.reset();
      keys.open = asked;
    }
    if (std::exchange(level->close_submenu, false)) {
      keys.open.reset();
      keys.sub_hot.reset();
    }
  }
  if (sub && sub->pointer_row) keys.sub_hot = *std::exchange(sub->pointer_row, std::nullopt);
  if (!open_submenu(rows, keys.open)) {
    keys.open.reset();
    keys.sub_hot.reset();
  }
  const bool rtl = widgets::in_mirror_span();
  if (!frame.keys.empty()) {
    const KeyResult r = handle_menu_keys(rows, frame.keys, keys, rtl);
    if (r.end == KeyEnd::picked) return end(ui, popup, picked(rows, r.row, r.sub_row));
    if (r.end == KeyEnd::dismissed) {
      PopupOutcome escaped{PopupOutcome::Kind::dismissed};
      escaped.for_good = true;
      log_dismissal(key, "Escape");
      return end(ui, popup, escaped);
    }
    if (r.end == KeyEnd::step && mode == PopupMode::main) {
      return end(ui, popup, {PopupOutcome::Kind::step, 0, 0, std::nullopt, r.step});
    }
    // Elsewhere Left and Right lead nowhere: the popup starts again without a highlight.
    if (r.end == KeyEnd::step) keys = {};
  }
  ui.set(kb_id(popup), PopupKeyboardState{keys.hot, keys.sub_hot});
  if (keys.open) {
    ui.set(open_id(popup), *keys.open);
  } else {
    ui.remove<std::uint32_t>(open_id(popup));
  }

  // A row chosen in a level's window in its last frame.
  if (level && level->chosen && *level->chosen < rows.size()) return end(ui, popup, picked(rows, *level->chosen, std::nullopt));
  if (sub && sub->chosen) {
    const MenuRow* parent = open_submenu(rows, keys.open);
    if (parent && sub->open_row == keys.open && *sub->chosen < parent->children.size()) {
      return end(ui, popup, picked(rows, *keys.open, *sub->chosen));
    }
    sub->chosen.reset();
  }

  // The first level on the screen: the anchor in screen pixels, placed on the monitor's work area.
  SDL_Window* owner = ctx ? window::window_of(ctx) : nullptr;
  int wx = 0, wy = 0;
  if (owner) SDL_GetWindowPosition(owner, &wx, &wy);
  const float zoom = window::zoom_factor();
  const auto in_pixels = [&](LevelSize points) {
    return LevelSize{std::round(points.width * zoom), std::round(points.height * zoom)};
  };
  const LevelSize pixels = in_pixels(measure_level(rows));
  const Point at{static_cast<float>(wx) + x, static_cast<float>(wy) + y};
  const Point placed = place_level(at, pixels, std::nullopt, work_area_at(at), rtl);
  level = show_level(ui, popup, 0, std::move(level), mode, key, rows, placed, pixels, rtl);
  if (!level) {
    log_dismissal(key, "its level's window could not be made");
    return end(ui, popup, {PopupOutcome::Kind::dismissed});
  }
  // A level shows a new highlight or open row in its next frame: ask for one.
  const auto show_state = [](LevelLink& l, std::optional<std::uint32_t> hot, std::optional<std::uint32_t> open) {
    if (l.hot != hot || l.open_row != open) window::repaint_after(std::chrono::milliseconds(0));
    l.hot = hot;
    l.open_row = open;
  };
  show_state(*level, keys.hot, keys.open);

  // The open submenu beside it, its first row level with the row that opened it.
  if (const MenuRow* parent = open_submenu(rows, keys.open)) {
    const Area area{placed.x / zoom, placed.y / zoom, (placed.x + pixels.width) / zoom, (placed.y + pixels.height) / zoom};
    const Point anchor = submenu_anchor(area, row_top(rows, *keys.open), rtl);
    const Point anchor_px{anchor.x * zoom, anchor.y * zoom};
    const LevelSize sub_pixels = in_pixels(measure_level(parent->children));
    const Area parent_px{placed.x, placed.y, placed.x + pixels.width, placed.y + pixels.height};
    const Point sub_at = place_level(anchor_px, sub_pixels, parent_px, work_area_at(anchor_px), rtl);
    sub = show_level(ui, popup, 1, std::move(sub), mode, key, parent->children, sub_at, sub_pixels, rtl);
    if (sub) show_state(*sub, keys.sub_hot, keys.open);  // its open row: which row's rows it shows
  } else if (sub) {
    close_level(ui, popup, 1);
    sub.reset();
  }

  // What the levels' windows noted: their focus and their keys (handled in the next frame).
  bool focused = std::exchange(level->focused, false);
  std::vector<widgets::Key> level_keys = std::exchange(level->keys, {});
  if (sub) {
    focused = std::exchange(sub->focused, false) || focused;
    for (const widgets::Key k : std::exchange(sub->keys, {})) level_keys.push_back(k);
  }
  widgets::note_popup_input(ui, popup, focused, level_keys);
  const bool owner_focused = owner && (SDL_GetWindowFlags(owner) & SDL_WINDOW_INPUT_FOCUS) != 0;
  // The keys were handled above: an Escape that got here closed a submenu, not the popup.
  widgets::PopupFrame handled = frame;
  handled.owner_escape = false;
  const widgets::PopupFrameEnd done = widgets::end_popup_frame(ui, handled, input, popup, shown_id(popup), viewport_id(),
                                                               widgets::pass_number(), owner_focused, ImGui::GetTime());
  if (done.repaint_after) {
    window::repaint_after(std::chrono::milliseconds(static_cast<long>(std::ceil(*done.repaint_after * 1000))));
  }
  if (done.close) {
    log_dismissal(key, done.timed_out ? "neither it nor its owner had the keyboard for a while" : "a press or Escape outside it");
    ui.remove<std::uint32_t>(open_id(popup));
    close_level(ui, popup, 1);
    close_level(ui, popup, 0);
    return {PopupOutcome::Kind::dismissed};
  }
  ui.set(open_pass_id(), widgets::pass_number());
  return {};
}

void close_popup(std::string_view key) { (void)end(widgets::ui_state(), popup_id(key), {}); }

bool popup_open_this_frame() {
  const auto pass = widgets::ui_state().get<std::uint64_t>(open_pass_id());
  return pass && *pass == widgets::pass_number();
}

}  // namespace chrome
