#pragma once
// What the drop target reports to the App in a frame: the items dropped since the last frame, one
// event each, then at most one of each of the window's own events, in this order.
#include <string>
#include <variant>
#include <vector>

#include "windows/droptarget/drop_target_rules.h"

namespace droptarget {

struct Dropped {
  std::string item;  // a link, or a dropped file's path
};
struct OpenMain {};  // a double click of the primary button
struct ContextMenu {
  PointF at;  // the secondary click's screen position
};
struct Moved {
  PointF to;  // the window's outer top left corner
};

using DropTargetEvent = std::variant<Dropped, OpenMain, ContextMenu, Moved>;
using DropTargetEvents = std::vector<DropTargetEvent>;

}  // namespace droptarget
