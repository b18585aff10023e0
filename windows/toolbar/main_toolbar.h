#pragma once
// The main window's toolbar for one frame: the buttons built from the App, the band drawn, and
// what came back carried out: a button's command chosen for this frame, or the drop-down menu of a
// split button opened under it (a popup menu of the window, kept open from frame to frame until a
// row is chosen or it is dismissed; a chosen row's command is this frame's). UI thread.
#include <cstdint>
#include <optional>
#include <string>

#include "app/actions/run_action.h"

namespace app {
struct App;
}

namespace chrome {

class MainToolbar {
 public:
  // (x, y): the origin the menu bar is drawn from, `width` the window's, all in points.
  void draw(app::App& app, float x, float y, float width, app::ChosenAction& chosen);
  // A drop-down menu of the toolbar is open.
  [[nodiscard]] bool menu_open() const { return open_.has_value(); }

 private:
  struct OpenMenu {
    std::uint8_t index = 0;
    float x = 0, y = 0;  // points
    std::string key;     // the popup's key, new for every opening
  };
  void draw_menu(app::App& app, app::ChosenAction& chosen);

  std::optional<OpenMenu> open_{};
  std::uint64_t serial_ = 0;
};

}  // namespace chrome
