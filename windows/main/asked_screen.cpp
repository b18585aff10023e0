/*
 * Empties the queue of screen asks and sends each by its kind to the menus, the window layer or
 * the app's actions. The references in AskedScreenParts let an ask change the caller's own list
 * state and drop target, so what it opens is there when the frame goes on to draw.
 */
#include "windows/main/asked_screen.h"

#include <fmt/format.h>

#include <utility>

#include "app/actions/run_action.h"
#include "app/app.h"
#include "app/slots/window_slots.h"
#include "ui/menu/popup_menu.h"
#include "ui/window/window_shell.h"
#include "ui/window/zoom.h"
#include "windows/main/theme_file_add.h"
#include "windows/menus/main_menubar.h"
#include "windows/menus/main_menus.h"

namespace mainwin {
namespace {

// The list's context menu of the download, as a secondary click on its row opens it, with its
// Torrent submenu when asked for and the download has one.
void open_row_menu(const app::App& app, list::ListState& state, const app::ScreenAsk& ask) {
  // An id with no entry stops here, before the menu bar's open menu is closed.
  if (app::find_entry(app, ask.id) == nullptr) return;
  menus::close_menubar_menu();
  const float zoom = window::zoom_factor();
  // The asked position is scaled by the zoom: x 100 at a factor of 1.5 becomes 150. The serial is
  // raised first, so each opening has a key different from the one before, even for the same
  // download.
  state.menu = list::OpenMenu{list::OpenMenu::Kind::row, ask.id, ask.x * zoom, ask.y * zoom,
                              fmt::format("list-row-menu-{}", ++state.menu_serial)};
  if (ask.submenu != "torrent") return;
  // The submenu is found by its row in a menu built here for the same download, and opened under
  // the key just stored, so state.menu has to be set before this.
  if (const auto row = menus::row_menu(app, ask.id).submenu_with(app::ActionKind::TorrentFiles))
    chrome::open_popup_submenu(state.menu->key, static_cast<std::uint32_t>(*row));
}

void open_asked_screen(app::App& app, AskedScreenParts parts, const app::ScreenAsk& ask) {
  using Kind = app::ScreenAsk::Kind;
  switch (ask.kind) {
    case Kind::menubar_menu: menus::open_menubar_menu(app, ask.menu, ask.submenu); break;
    case Kind::row_menu: open_row_menu(app, parts.list, ask); break;
    case Kind::drop_target_menu: parts.drops.open_menu(); break;
    case Kind::zoom: window::set_zoom_factor(ask.zoom); break;
    case Kind::renderer_lost: window::simulate_device_loss(); break;
    case Kind::minimise: window::command_window(window::kMainWindowId, window::WindowCommand::minimise); break;
    case Kind::theme:
      app::run_action(app, app::Action{.kind = app::ActionKind::Theme, .text = ask.theme}, std::nullopt, parts.window);
      break;
    case Kind::theme_file: add_theme_file(app, ask.file, parts.window); break;
  }
}

}  // namespace

void open_asked_screens(app::App& app, AskedScreenParts parts) {
  // Leaving early also skips the repaint below; otherwise each frame would ask for another at once
  // and the window would never come to rest.
  if (app.slots->screen_asks.empty()) return;
  for (const app::ScreenAsk& ask : std::exchange(app.slots->screen_asks, {})) open_asked_screen(app, parts, ask);
  window::repaint_after(std::chrono::milliseconds(0));
}

}  // namespace mainwin
