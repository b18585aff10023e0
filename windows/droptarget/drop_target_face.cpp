#include "windows/droptarget/drop_target_face.h"

#include "windows/menus/main_menus.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>

#include "app/actions/action.h"
#include "texts/ui_language.h"
#include "ui/controls/headline_box.h"
#include "ui/menu/popup_menu.h"
#include "ui/paint/primitives.h"
#include "ui/text/ui_direction.h"
#include "ui/text/ui_translation.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/access_nodes.h"
#include "ui/widgets/mirror.h"
#include "ui/window/whole_surface.h"
#include "ui/window/window_shell.h"
#include "ui/window/zoom.h"
#include "windows/droptarget/x11_handles.h"

namespace droptarget {

using theme::Role;
using widgets::RectF;

namespace {

class FaceBody : public window::AppFrame {
 public:
  explicit FaceBody(std::shared_ptr<FaceLink> link) : link_(std::move(link)) {}
  void logic_step() override {}
  void ui_update() override;

 private:
  void follow_move(bool pressed_here);
  void run_menu();
  void note_position();

  std::shared_ptr<FaceLink> link_;
  // While the primary button that pressed on the window is held: where it pressed in the window,
  // and, once the window moves, where the pointer holds it from its top left corner.
  std::optional<std::pair<int, int>> press_at_;
  std::optional<std::pair<int, int>> grip_;
  std::optional<ImVec2> right_press_;  // where a secondary press on the window was
  std::optional<ImVec2> menu_at_;      // the open menu's place in the window
};

// Pixels the pointer moves with the button held before the window follows it.
constexpr int kMoveThreshold = 4;

void FaceBody::ui_update() {
  FaceLink& link = *link_;
  ImGuiIO& io = ImGui::GetIO();
  const float s = window::zoom_factor();
  window::begin_whole_surface("drop-target", ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoBringToFrontOnFocus);
  ImDrawList* list = ImGui::GetWindowDrawList();
  const paint::Painter p{list, io.DisplayFramebufferScale.x};
  const theme::ThemePalette& pal = theme::current_palette();

  // The face: fill, then a one-point edge inside it.
  const RectF r{0, 0, io.DisplaySize.x, io.DisplaySize.y};
  const palette::Colour fill = pal[link.hover ? Role::highlight_hot : Role::window];
  const palette::Colour edge = pal[link.hover ? Role::accent : Role::drop_target_edge];
  paint::fill_rect_snapped(p, r, fill);
  const float e = std::max(1.0f, std::round(s));
  paint::fill_rect_snapped(p, {r.min_x, r.min_y, r.max_x, r.min_y + e}, edge);
  paint::fill_rect_snapped(p, {r.min_x, r.max_y - e, r.max_x, r.max_y}, edge);
  paint::fill_rect_snapped(p, {r.min_x, r.min_y, r.min_x + e, r.max_y}, edge);
  paint::fill_rect_snapped(p, {r.max_x - e, r.min_y, r.max_x, r.max_y}, edge);

  const float cx = (r.min_x + r.max_x) / 2, cy = (r.min_y + r.max_y) / 2, half = kIconSide / 2 * s;
  dialogs::paint_program_icon(p, {cx - half, cy - half, cx + half, cy + half});

  // One area over the whole window takes the pointer.
  ImGui::SetCursorScreenPos(ImVec2(0, 0));
  ImGui::InvisibleButton("drop-target", io.DisplaySize, ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
  const std::string tooltip = std::string(text::translate(kTooltip));
  winui::widget_info_label(widgets::NodeRole::button, tooltip, true);
  // The toolkit's back end knows the pointer only in the window with the keyboard focus, which the
  // drop target seldom has (and loses to nothing at all while its tooltip shows, where no window
  // manager runs): SDL tells where the pointer is over this window.
  std::optional<ImVec2> pointer;
  SDL_Window* own = window::window_of(ImGui::GetCurrentContext());
  if (ImGui::IsMousePosValid()) {
    pointer = io.MousePos;
  } else if (own != nullptr && SDL_GetMouseFocus() == own) {
    int px = 0, py = 0;
    SDL_GetMouseState(&px, &py);
    pointer = ImVec2(static_cast<float>(px), static_cast<float>(py));
  }
  const bool hovered = pointer && pointer->x >= r.min_x && pointer->x < r.max_x && pointer->y >= r.min_y && pointer->y < r.max_y;
  // No tooltip while the menu is open: it would stand over the menu's rows.
  if (!hovered || ImGui::IsAnyMouseDown() || menu_at_) {
    link.resting_since.reset();
  } else if (!link.resting_since) {
    link.resting_since = std::chrono::steady_clock::now();
    window::repaint_after(std::chrono::milliseconds(0));
  }

  if (hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) link.events.emplace_back(OpenMain{});
  // A secondary click: pressed on the window, released (the window holds the pointer meanwhile; it
  // may lose sight of it as its tooltip closes).
  if (hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Right)) right_press_ = *pointer;
  // The menu the opener asked for, as a secondary click there would open it.
  if (link.open_menu_at) {
    menu_at_ = ImVec2(link.open_menu_at->x * s, link.open_menu_at->y * s);
    link.open_menu_at.reset();
    window::command_window(link.window, window::WindowCommand::raise);
    window::command_window(link.window, window::WindowCommand::focus);
  }
  if (right_press_ && ImGui::IsMouseReleased(ImGuiMouseButton_Right)) {
    const ImVec2 at = *right_press_;
    right_press_.reset();
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(own, &wx, &wy);
    link.events.emplace_back(ContextMenu{{(static_cast<float>(wx) + at.x) / s, (static_cast<float>(wy) + at.y) / s}});
    menu_at_ = at;
    window::command_window(link.window, window::WindowCommand::raise);
    window::command_window(link.window, window::WindowCommand::focus);
  }
  follow_move(hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left));
  run_menu();
  window::end_whole_surface();
  note_position();
  if (!link.events.empty()) window::repaint_after(std::chrono::milliseconds(0));
}

// The window follows the pointer while the primary button that pressed on it is held and has moved
// a few pixels. It moves itself, from the pointer's place on the screen: no window manager need
// take part, and the toolkit's idea of the pointer inside a moving window does not matter.
void FaceBody::follow_move(bool pressed_here) {
  SDL_Window* w = window::window_of(ImGui::GetCurrentContext());
  // The button from the window's own events, the place from the X server (SDL's global state is a
  // cache that only some pointer motions refresh).
  const auto pointer = pointer_on_screen(link_->window);
  if (w == nullptr || !pointer || !ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
    press_at_.reset();
    grip_.reset();
    return;
  }
  int wx = 0, wy = 0;
  SDL_GetWindowPosition(w, &wx, &wy);
  // Where the press was in the window, as its events placed it (the pointer may have gone on
  // before this frame began).
  if (pressed_here && !press_at_) {
    const ImVec2 at = ImGui::GetIO().MouseClickedPos[ImGuiMouseButton_Left];
    press_at_ = std::pair{static_cast<int>(std::lround(at.x)), static_cast<int>(std::lround(at.y))};
  }
  if (!press_at_) return;
  const auto [gx, gy] = *pointer;
  if (!grip_) {
    if (std::abs(gx - wx - press_at_->first) < kMoveThreshold && std::abs(gy - wy - press_at_->second) < kMoveThreshold) {
      window::repaint_after(std::chrono::milliseconds(16));
      return;
    }
    grip_ = press_at_;
  }
  if (gx - grip_->first != wx || gy - grip_->second != wy) SDL_SetWindowPosition(w, gx - grip_->first, gy - grip_->second);
  window::repaint_after(std::chrono::milliseconds(16));
}

void FaceBody::run_menu() {
  if (!menu_at_) return;
  const std::vector<chrome::MenuRow> rows = drop_target_menu_rows();
  // The menu reads in the UI language's direction, as the main window's do: the popup takes it
  // from the span it opens in, and the drop target lays out no other.
  const widgets::MirrorScope span(0, ImGui::GetIO().DisplaySize.x, text::ui_right_to_left());
  const chrome::PopupOutcome outcome = chrome::context_popup_menu("drop-target-menu", menu_at_->x, menu_at_->y, rows);
  if (outcome.picked()) {
    link_->chosen = outcome.value;
    window::repaint_after(std::chrono::milliseconds(0));
  }
  if (!outcome.open()) menu_at_.reset();
}

void FaceBody::note_position() {
  FaceLink& link = *link_;
  const auto outer = window::outer_rect(link.window);
  if (!outer) return;
  const float s = window::zoom_factor();
  const PointF at{static_cast<float>(outer->x) / s, static_cast<float>(outer->y) / s};
  if (!moved_beyond(link.position, at)) return;
  link.position = at;
  link.events.emplace_back(Moved{at});
  window::repaint_after(std::chrono::milliseconds(0));
}

}  // namespace

std::vector<chrome::MenuRow> drop_target_menu_rows() {
  // The rows of the menus family, each row's value the kind of its action.
  const menus::BuiltMenu menu = menus::drop_target_menu();
  std::vector<chrome::MenuRow> rows = menu.rows;
  for (auto& row : rows)
    if (row.kind != chrome::RowKind::separator) row.value = static_cast<std::uint64_t>(menu.action(row.value).kind);
  return rows;
}

std::unique_ptr<window::AppFrame> make_face_body(std::shared_ptr<FaceLink> link) {
  return std::make_unique<FaceBody>(std::move(link));
}

}  // namespace droptarget
