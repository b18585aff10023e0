#pragma once
// What the main window's menus hold, built afresh from the App each frame they are shown: the five
// menus of the menu bar, the "Arrange files" submenu of "&View" and the context menu of a download
// row. Labels are translated (context "menu") with their access keys, names from the list have
// their "&" doubled; each command and choice carries its action's key hint (context "key"). A row's
// value is the index of its action in `actions`. UI thread.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "app/actions/action.h"
#include "ui/menu/menu_row.h"
#include "ui/renderer/renderer_choice.h"

namespace app {
struct App;
}

namespace menus {

// The menu bar's titles, in order.
inline constexpr std::string_view kMenubarTitles[] = {"&Tasks", "&File", "&Downloads", "&View", "&Help"};
inline constexpr std::size_t kMenubarMenus = std::size(kMenubarTitles);

struct BuiltMenu {
  std::vector<chrome::MenuRow> rows;
  std::vector<app::Action> actions;
  // The action a chosen row's value stands for; None for a value out of range.
  [[nodiscard]] app::Action action(std::uint64_t value) const;
  // The first-level submenu row whose rows hold an action of `kind`; none when there is none.
  [[nodiscard]] std::optional<std::size_t> submenu_with(app::ActionKind kind) const;
};

// 0 "&Tasks", 1 "&File", 2 "&Downloads", 3 "&View", any other "&Help".
[[nodiscard]] BuiltMenu menu_bar_menu(const app::App& app, std::size_t index);
// The informing rows of "Draw with" while the checked choice is not what draws (English, translated
// when the menu is built): the next start applies it, or the SDL renderer failed here and why.
[[nodiscard]] std::vector<std::string_view> draw_with_notes(bool sdl_chosen, renderer::DrawFailure failure);
// The list header's menu: a check row per column (the first always shown), then clearing the
// column filters (while one is active) and resetting the columns. `visible` in column order.
[[nodiscard]] BuiltMenu column_header_menu(std::span<const bool> visible, bool filter_active);
// The list's menu where no row was hit: add, select all, arrange, clear the filters, delete the
// completed downloads.
[[nodiscard]] BuiltMenu list_menu(const app::App& app, bool filter_active);
// The drop-target window's menu.
[[nodiscard]] BuiltMenu drop_target_menu();
// The context menu of the download with `id` (the right-clicked row).
[[nodiscard]] BuiltMenu row_menu(const app::App& app, std::uint64_t id);

}  // namespace menus
