#pragma once
// One plain entry of the notification-area menu, made with its translated text and recorded in the
// two lists kept beside the menu: its id with the command it sends, and its English text for a
// change of language.

#include <string_view>
#include <vector>

#include "platform/status_icon.h"
#include "windows/tray/tray_menu.h"

namespace tray {

struct LabelEntry {
  int id = 0;  // the entry's id in the menu
  std::string_view english;
};

struct TrayMenuLists {
  std::vector<FixedEntry>& actions;
  std::vector<LabelEntry>& labels;
};

// The menu's next entry id: unique in the process, so no two entries ever share one.
[[nodiscard]] int next_entry_id();

// Appends an enabled plain entry with the translation of `english` to `menu`; returns its id.
int add_menu_item(TrayMenuLists lists, std::vector<platform::StatusMenuEntry>& menu, std::string_view english,
                  TrayAction action, std::string (*translate)(std::string_view));

}  // namespace tray
