#pragma once
// What the main window does each frame for drag and drop: drops onto it go to the App as one list,
// and while the setting `drop_target` is on the drop target floats above the desktop (made when the
// setting turns on, closed when it turns off): its drops go to the App one item at a time, a
// double click brings the main window back, its menu opens at a secondary click as a popup of the
// drop target ("Show Zaro Download", "&Add new download", "Hide drop target") and its moves are
// stored in `drop_target_pos`. Drops come through our XDND layer (platform/xdnd_target.h) on a
// connection of its own to the window's display. UI thread, inside the main window's frame.
#include <memory>

#include "app/actions/run_action.h"
#include "app/app.h"

namespace droptarget {

class WindowDrops {
 public:
  WindowDrops();
  ~WindowDrops();
  WindowDrops(const WindowDrops&) = delete;
  WindowDrops& operator=(const WindowDrops&) = delete;

  // Once per frame; a command of the drop target's menu becomes the frame's `chosen` command.
  void follow(app::App& app, app::ChosenAction& chosen);
  // While the drop target is shown, its menu opens 28 points right of and below its top left
  // corner; otherwise nothing happens.
  void open_menu();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace droptarget
