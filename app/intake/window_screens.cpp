#include "app/intake/window_screens.h"

#include <charconv>
#include <ranges>

#include "app/app.h"
#include "app/slots/window_slots.h"
#include "app/list/list_ops.h"
#include "app/list/selection_ops.h"
#include "extract/archive_kind.h"
#include "extract/volumes.h"

namespace app {
namespace {

// Where the list's context menu opens for the "menu" and the "context" screens, in points.
constexpr float kMenuRequestX = 240, kMenuRequestY = 150;
constexpr float kContextRequestX = 360, kContextRequestY = 220;

constexpr float kLeastZoom = 0.5F, kMostZoom = 4.0F;

// The whole text as a number; nothing for any other text.
std::optional<float> whole_float(std::string_view text) {
  float value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "n" or "n:submenu": the menu's index (0 when the text begins with no number) and the submenu.
ScreenAsk menubar_ask(std::string_view argument) {
  const std::size_t colon = argument.find(':');
  const std::string_view number = argument.substr(0, colon);
  std::size_t index = 0;
  if (std::from_chars(number.data(), number.data() + number.size(), index).ec != std::errc{}) index = 0;
  return ScreenAsk{.kind = ScreenAsk::Kind::menubar_menu,
                   .menu = index,
                   .submenu = colon == std::string_view::npos ? std::string() : std::string(argument.substr(colon + 1))};
}

// The list's context menu for `id`, made the only selected download.
ScreenAsk row_menu_ask(App& app, std::uint64_t id, float x, float y, std::string submenu = {}) {
  select_only(app, id);
  return ScreenAsk{.kind = ScreenAsk::Kind::row_menu, .submenu = std::move(submenu), .id = id, .x = x, .y = y};
}

// An archive whose name makes it the second or a later part of a numbered set.
bool later_volume(std::string_view name) {
  const auto volume = extract::volumes::parse_volume_name(name);
  return volume && volume->number > 1;
}

// The last finished archive that begins its set, else the last download.
std::uint64_t context_download(const App& app) {
  for (const ListEntry& entry : std::views::reverse(app.items)) {
    const store::Item& item = entry.item;
    if (item.status == store::DownloadStatus::complete && extract::is_archive_name(item.file_name) &&
        !later_volume(item.file_name))
      return item.id;
  }
  return app.items.back().item.id;
}

}  // namespace

bool ask_window_screen(App& app, std::string_view name, std::string_view argument, bool test_mode) {
  using Kind = ScreenAsk::Kind;
  std::optional<ScreenAsk> ask;
  if (name == "menu") {
    // A number names a menu of the menu bar; other text, the list's context menu of its first
    // download (with "torrent" its Torrent submenu too), which an empty list does not have.
    const bool numbered = !argument.empty() && argument.front() >= '0' && argument.front() <= '9';
    if (app.items.empty() || numbered) {
      ask = menubar_ask(argument);
    } else {
      ask = row_menu_ask(app, app.items.front().item.id, kMenuRequestX, kMenuRequestY,
                         argument == "torrent" ? "torrent" : "");
    }
  } else if (name == "context") {
    if (argument == "all") {
      const std::vector<std::uint64_t> shown = shown_row_ids(app);
      DragBase no_drag;
      apply_selection(app, {.kind = SelectionOp::Kind::select_all}, shown, no_drag);
      if (!shown.empty())
        ask = ScreenAsk{.kind = Kind::row_menu, .id = shown.front(), .x = kContextRequestX, .y = kContextRequestY};
    } else if (!app.items.empty()) {
      ask = row_menu_ask(app, context_download(app), kContextRequestX, kContextRequestY);
    }
  } else if (name == "zoom") {
    const auto zoom = whole_float(argument);
    if (test_mode && zoom && *zoom >= kLeastZoom && *zoom <= kMostZoom) ask = ScreenAsk{.kind = Kind::zoom, .zoom = *zoom};
  } else if (name == "renderer-lost") {
    if (test_mode) ask = ScreenAsk{.kind = Kind::renderer_lost};
  } else if (name == "drop-target-menu") {
    if (test_mode) ask = ScreenAsk{.kind = Kind::drop_target_menu};
  } else if (name == "minimized") {
    ask = ScreenAsk{.kind = Kind::minimise};
  } else if (name == "theme") {
    // A theme of the menu by its name, never a path: a name with "/" or ".." would read a file
    // outside the themes folder (and be saved as the setting).
    const bool plain_name = argument.find_first_of("/\\") == std::string_view::npos &&
                            argument.find("..") == std::string_view::npos;
    if (!argument.empty() && plain_name) ask = ScreenAsk{.kind = Kind::theme, .theme = std::string(argument)};
  } else if (name == "theme-add") {
    // Only a whole path: a relative one would be read against this program's working folder, not
    // the sender's (the program's own second start makes its path absolute before sending).
    const std::filesystem::path file{std::string(argument)};
    if (file.is_absolute()) ask = ScreenAsk{.kind = Kind::theme_file, .file = file};
  } else {
    return false;
  }
  if (ask) app.slots->screen_asks.push_back(std::move(*ask));
  return true;
}

}  // namespace app
