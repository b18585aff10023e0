#pragma once
// The drop target's tooltip. The drop target is too small to hold its own tooltip, so the text
// shows in a small popup window of its own under the drop target (above it at the bottom of the
// screen) while the pointer rests on it. UI thread.
#include <cstdint>
#include <string>

#include "windows/droptarget/drop_target_rules.h"

namespace droptarget {

class DropTargetTooltip {
 public:
  DropTargetTooltip() = default;
  ~DropTargetTooltip();
  DropTargetTooltip(const DropTargetTooltip&) = delete;
  DropTargetTooltip& operator=(const DropTargetTooltip&) = delete;

  // Every frame of the main window while the drop target stands: shown while `resting` (the
  // pointer rested on the drop target at `place`, in points), closed otherwise.
  void follow(bool resting, PointF place);

 private:
  std::uint64_t window_ = 0;
  std::string shown_;  // the text the open window shows
};

}  // namespace droptarget
