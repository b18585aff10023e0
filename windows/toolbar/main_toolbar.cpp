/*
 * Draws the toolbar first and its open drop-down second, so a menu opened by a click is handled in
 * the same frame. One optional holds the open menu, so opening another replaces it.
 */
#include "windows/toolbar/main_toolbar.h"

#include <fmt/format.h>
#include <imgui.h>

#include "app/app.h"
#include "ui/menu/popup_menu.h"
#include "ui/window/zoom.h"
#include "windows/toolbar/toolbar.h"
#include "windows/toolbar/toolbar_buttons.h"

namespace chrome {

void MainToolbar::draw(app::App& app, float x, float y, float width, app::ChosenAction& chosen) {
  const auto buttons = toolbar_buttons(app);
  const ToolbarOutcome outcome = toolbar(x, y, width, buttons);
  switch (outcome.kind) {
    case ToolbarOutcome::Kind::clicked: chosen.choose(toolbar_action(outcome.index)); break;
    case ToolbarOutcome::Kind::drop_down:
      // Opening the same button's menu twice yields two keys, such as popup-1 and then popup-2.
      ++serial_;
      open_ = OpenMenu{outcome.index, outcome.x, outcome.y, fmt::format("popup-{}", serial_)};
      break;
    case ToolbarOutcome::Kind::none: break;
  }
  draw_menu(app, chosen);
}

void MainToolbar::draw_menu(app::App& app, app::ChosenAction& chosen) {
  if (!open_) return;
  const std::vector<MenuRow> rows = toolbar_menu_rows(app, open_->index);
  // The anchor stays in points and is scaled here each frame, so it follows a moved window or
  // changed zoom.
  const ImVec2 base = ImGui::GetWindowPos();
  const float zoom = window::zoom_factor();
  const PopupOutcome answer =
      context_popup_menu(open_->key, base.x + open_->x * zoom, base.y + open_->y * zoom, rows);
  if (answer.picked()) {
    chosen.choose(toolbar_menu_action(open_->index, answer.value));
    open_.reset();
  } else if (answer.dismissed() || rows.empty()) {
    open_.reset();
  }
}

}  // namespace chrome
