/*
 * Maps a clicked id to a command, looking in the fixed table first and then in the replaceable
 * one, and queues it.
 */
#include "windows/tray/tray_menu.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace tray {

TrayMenu::TrayMenu(TrayLink link, std::vector<FixedEntry> fixed) : link_(std::move(link)), fixed_(std::move(fixed)) {}

void TrayMenu::set_downloads(std::vector<DownloadEntry> entries) {
  std::lock_guard lock(downloads_mutex_);
  downloads_ = std::move(entries);
}

void TrayMenu::dispatch_menu_click(std::string id) {
  std::optional<TrayCommand> command;
  // The table is const, so this search needs no lock.
  const auto fixed = std::ranges::find(fixed_, id, &FixedEntry::id);
  if (fixed != fixed_.end()) {
    command = TrayCommand{fixed->action};
  } else {
    // The lock ends with this block; the command holds its own copy of the download number by
    // then.
    std::lock_guard lock(downloads_mutex_);
    const auto entry = std::ranges::find(downloads_, id, &DownloadEntry::id);
    if (entry != downloads_.end()) command = TrayCommand{TrayAction::ShowDownload, entry->download};
  }
  if (!command) return;
  link_.commands.try_send(*command);
  if (link_.repaint) link_.repaint();
}

}  // namespace tray
