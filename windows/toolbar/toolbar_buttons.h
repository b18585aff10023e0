#pragma once
// What the main window's toolbar shows and does: the eleven buttons with their enabled states taken
// from the list, the selection and the first queue, the command each button performs, and the rows
// and commands of the drop-down menus of "Add Torrent", "Start Queue" and "Stop Queue". UI thread.
#include <array>
#include <cstdint>
#include <vector>

#include "app/actions/action.h"
#include "ui/menu/menu_row.h"
#include "windows/toolbar/toolbar.h"

namespace app {
struct App;
}

namespace chrome {

inline constexpr std::size_t kToolbarButtons = 11;
inline constexpr std::uint8_t kAddTorrentButton = 1, kStartQueueButton = 9, kStopQueueButton = 10;

// The buttons in order, each enabled by its rule. Selected ids that name no download count for nothing.
[[nodiscard]] std::array<ToolbarButton, kToolbarButtons> toolbar_buttons(const app::App& app);

// The command of a press of button `index` (StartQueue and StopQueue of the first queue).
[[nodiscard]] app::Action toolbar_action(std::uint8_t index);

// The drop-down of a split button: the torrent menu of "Add Torrent", one row per queue for the
// queue buttons ("Start {queue}", "Stop {queue}", each enabled while it can act). Labels in the UI
// language; a row's value is what toolbar_menu_action turns into the command.
[[nodiscard]] std::vector<MenuRow> toolbar_menu_rows(const app::App& app, std::uint8_t index);
[[nodiscard]] app::Action toolbar_menu_action(std::uint8_t index, std::uint64_t value);

}  // namespace chrome
