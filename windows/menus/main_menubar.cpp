#include "windows/menus/main_menubar.h"

#include <imgui.h>

#include <fmt/format.h>
#include <optional>
#include <string>
#include <vector>

#include "core/log.h"
#include "texts/ui_language.h"
#include "ui/menu/popup_menu.h"
#include "ui/widgets/frame_input.h"
#include "ui/menu/access_key.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/menubar_alt.h"
#include "ui/widgets/mirror.h"
#include "ui/widgets/ui_state.h"
#include "ui/window/zoom.h"
#include "windows/menus/main_menus.h"
#include "windows/menus/menubar.h"

namespace menus {
namespace {

struct MenubarState {
  bool open = false;
  std::size_t index = 0;
  widgets::MenubarAlt alt{};
};

widgets::WidgetId state_key() { return widgets::state_id("menubar-state"); }

std::string menu_key(std::size_t index) { return fmt::format("menu-{}", index); }

void open_from_keyboard(MenubarState& s, std::size_t index) {
  s.open = true;
  s.index = index;
  widgets::set_keyboard_cues();
  chrome::open_popup_at_first_row(menu_key(index));
}

// The letter typed with Alt opens its menu; its press must not reach the menu as an access key.
void take_alt_letter(widgets::FrameInput& in) {
  for (widgets::KeyPress& p : in.presses) {
    if (p.mods.alt && !p.mods.ctrl && !p.mods.command && p.key != widgets::Key::alt) p.consumed = true;
  }
}

// The action kind each named submenu of the bar's menus holds.
std::optional<app::ActionKind> submenu_kind(std::string_view name) {
  if (name == "theme") return app::ActionKind::Theme;
  if (name == "draw") return app::ActionKind::DrawWith;
  if (name == "size") return app::ActionKind::InterfaceSize;
  return std::nullopt;
}

// Shows the open menu under its title (a step to the neighbouring title shows that one in this
// frame) and acts on its outcome; the menu still open then, none when it closed.
std::optional<std::size_t> show_open_menu(const app::App& app, MenubarState& s, app::ChosenAction& chosen, float x,
                                          float y, float width) {
  const float zoom = window::zoom_factor();
  const std::vector<chrome::MenubarTitle> titles = chrome::menubar_titles();
  const bool rtl = i18n::catalogue().is_rtl(i18n::current_language());
  for (int shown = 0; s.open && shown < 2 && s.index < titles.size(); ++shown) {
    const chrome::MenubarTitle& title = titles[s.index];
    // A right-to-left menu opens leftwards from the mirrored left edge of its title.
    const float anchor_x = rtl ? x + width - title.x : x + title.x;
    const BuiltMenu menu = menu_bar_menu(app, s.index);
    widgets::MirrorScope span(x * zoom, (x + width) * zoom, rtl);
    const chrome::PopupOutcome r =
        chrome::main_popup_menu(menu_key(s.index), anchor_x * zoom, (y + chrome::kMenubarMenuTop) * zoom, menu.rows);
    if (r.picked()) {
      s.open = false;
      chosen.choose(menu.action(r.value));
    } else if (r.stepped()) {
      const auto n = static_cast<long>(titles.size());
      // Left and Right go by the arrow's direction on screen: in a mirrored bar the title on the
      // right is the one before in reading order.
      const long step = rtl ? -r.step : r.step;
      s.index = static_cast<std::size_t>(((static_cast<long>(s.index) + step) % n + n) % n);
      open_from_keyboard(s, s.index);
      continue;
    } else if (r.dismissed()) {
      // A press on a title is the bar's to handle: it switches menus, or closes on the open title.
      // Escape, or the window hiding, closes it wherever the pointer rests.
      const ImVec2 pointer = ImGui::GetIO().MousePos;
      if (r.for_good || !chrome::menubar_title_at(x, y, width, pointer.x, pointer.y)) s.open = false;
    }
    break;
  }
  if (s.open && s.index < titles.size()) return s.index;
  return std::nullopt;
}

}  // namespace

void open_menubar_menu(const app::App& app, std::size_t index, std::string_view submenu) {
  if (index >= kMenubarMenus) return;
  widgets::UiState& ui = widgets::ui_state();
  MenubarState s = ui.get_or<MenubarState>(state_key(), {});
  open_from_keyboard(s, index);
  if (const auto kind = submenu_kind(submenu))
    if (const auto row = menu_bar_menu(app, index).submenu_with(*kind))
      chrome::open_popup_submenu(menu_key(index), static_cast<std::uint32_t>(*row));
  ui.set(state_key(), s);
}

void close_menubar_menu() {
  widgets::UiState& ui = widgets::ui_state();
  MenubarState s = ui.get_or<MenubarState>(state_key(), {});
  s.open = false;
  ui.set(state_key(), s);
}

void main_menubar(const app::App& app, app::ChosenAction& chosen) {
  widgets::UiState& ui = widgets::ui_state();
  MenubarState s = ui.get_or<MenubarState>(state_key(), {});
  const float zoom = window::zoom_factor();
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float x = origin.x / zoom, y = origin.y / zoom;
  const float width = ImGui::GetIO().DisplaySize.x / zoom - x;
  const std::vector<chrome::MenubarTitle> titles = chrome::menubar_titles();

  // The keyboard, while no menu is open and no edit box takes the keys.
  widgets::FrameInput& in = widgets::current_input();
  std::vector<std::string> keys;
  for (const chrome::MenubarTitle& t : titles) keys.push_back(chrome::access_key_char(t.label));
  const bool idle = !s.open && !ImGui::GetIO().WantTextInput;
  const widgets::MenubarKeys pressed = widgets::menubar_alt_keys(in);
  const widgets::MenubarAltStep step = widgets::step_menubar_alt(s.alt, pressed, keys, idle);
  if (step.cues_on) widgets::set_keyboard_cues();
  if (step.open && *step.open < titles.size()) {
    if (!pressed.letter.empty()) take_alt_letter(in);
    open_from_keyboard(s, *step.open);
  }

  const chrome::MenubarOutcome bar = chrome::menubar(x, y, width, s.open, s.index);
  // A press on a title acts on the bar as its open menu leaves it in this frame: the menu's frame
  // comes first, so that what closed it before the press (Escape, a command chosen, its window
  // closed) counts, and a click on its title right after Escape opens it again.
  std::optional<std::size_t> shown;
  if (bar.kind == chrome::MenubarOutcome::Kind::press && s.open) shown = show_open_menu(app, s, chosen, x, y, width);
  if (bar.kind == chrome::MenubarOutcome::Kind::press) {
    const bool was_open = s.open;
    s.open = s.open ? !(bar.released && bar.index == s.index) : true;
    s.index = bar.index;
    static logging::Logger log = logging::get("zarodownload::menus");
    log.debug("menu bar title {} pressed: its menu {}", bar.index, s.open ? (was_open ? "stays open" : "opens") : "closes");
  } else if (bar.kind == chrome::MenubarOutcome::Kind::hover) {
    s.index = bar.index;
  }
  if (shown && (!s.open || *shown != s.index)) chrome::close_popup(menu_key(*shown));
  if (s.open && shown != s.index) (void)show_open_menu(app, s, chosen, x, y, width);
  ui.set(state_key(), s);
  ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + chrome::kMenubarHeight * zoom));
}

}  // namespace menus
