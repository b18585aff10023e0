#pragma once
// The notification-area menu's item tables: the fixed entries, and the entries of the "Downloads
// in progress" submenu, which the application rebuilds while the menu stays usable. A click is
// dispatched by the item's id text.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "windows/tray/tray_command.h"

namespace tray {

struct FixedEntry {
  std::string id;
  TrayAction action = TrayAction::Show;
};

struct DownloadEntry {
  std::string id;
  std::uint64_t download = 0;
};

class TrayMenu {
 public:
  TrayMenu(TrayLink link, std::vector<FixedEntry> fixed);

  // Replaces the submenu's entries. Any thread.
  void set_downloads(std::vector<DownloadEntry> entries);

  // A fixed entry sends its command, a submenu entry ShowDownload with its download; either asks
  // for a frame. An unknown id does nothing. Any thread; the submenu's lock is held only for the
  // look-up, never while a fixed entry is dispatched.
  void dispatch_menu_click(std::string id);

 private:
  TrayLink link_;
  const std::vector<FixedEntry> fixed_;
  std::mutex downloads_mutex_;
  std::vector<DownloadEntry> downloads_;
};

}  // namespace tray
