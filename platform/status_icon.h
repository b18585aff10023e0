#pragma once
// An icon in the desktop's notification area: a StatusNotifierItem on the session bus with its menu
// over com.canonical.dbusmenu, served by a thread of its own. The item registers with the
// StatusNotifierWatcher, and again whenever a watcher appears (the panel restarted). A left click
// (Activate) and a click on a menu entry reach the caller's handlers on the bus thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct StatusMenuEntry {
  enum class Kind : std::uint8_t { item, check, separator, submenu };
  Kind kind = Kind::item;
  int id = 0;  // unique in the menu, above 0 (0 is the menu itself)
  std::string label{};  // shown as it stands: underscores are not access-key marks
  bool enabled = true;
  bool checked = false;  // check entries
  std::vector<StatusMenuEntry> children{};  // submenus
};

struct StatusIconImage {
  int side = 0;                       // a square picture, side × side
  std::vector<std::uint8_t> rgba{};   // row by row, 4 bytes a pixel
};

struct StatusIconHandlers {
  std::function<void()> activate;             // the icon's primary click
  std::function<void(int id)> menu_clicked;   // a menu entry chosen
};

struct StatusIconSetup {
  std::string title;
  std::string tooltip;  // its first line is the tooltip's title, the rest its text
  StatusIconImage image;
  std::vector<StatusMenuEntry> menu;
  bool right_to_left = false;
  StatusIconHandlers handlers;
};

class StatusIcon {
 public:
  // None when the session bus can't be reached or the item can't be put on it. Without a watcher
  // the icon exists but is not visible until one appears.
  static std::unique_ptr<StatusIcon> create(StatusIconSetup setup);
  ~StatusIcon();
  StatusIcon(const StatusIcon&) = delete;
  StatusIcon& operator=(const StatusIcon&) = delete;

  void set_tooltip(std::string text);
  // Replaces the whole menu; menus that are open follow.
  void set_menu(std::vector<StatusMenuEntry> menu, bool right_to_left);
  // Registered with a watcher that has a host showing the items.
  [[nodiscard]] bool visible() const;

  struct Impl;

 private:
  explicit StatusIcon(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
