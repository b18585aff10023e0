/*
 * Builds menu entries whose id also keys two side lists, as text for clicks and as a number for
 * labels.
 */
#include "windows/tray/tray_menu_item.h"

#include <atomic>
#include <string>

namespace tray {

int next_entry_id() {
  static std::atomic<int> last = 0;
  return ++last;
}

int add_menu_item(TrayMenuLists lists, std::vector<platform::StatusMenuEntry>& menu, std::string_view english,
                  TrayAction action, std::string (*translate)(std::string_view)) {
  const int id = next_entry_id();
  menu.push_back({platform::StatusMenuEntry::Kind::item, id, translate(english)});
  lists.actions.push_back({std::to_string(id), action});
  // Stores only a view, so the characters behind it must outlive the list.
  lists.labels.push_back({id, english});
  return id;
}

}  // namespace tray
