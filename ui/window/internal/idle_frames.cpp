/*
 * Counts the passes that drew although nothing asked for them and nothing changed, and warns at
 * the first one only.
 */
#include "ui/window/internal/idle_frames.h"

#include "core/log.h"

namespace window::internal {

void IdleFrames::frame(bool asked, bool changed) {
  if (asked || changed) return;
  if (count_++ == 0) {
    logging::get("zarodownload::window")
        .warn("a frame was drawn with no input, no animation and no change: the window loop did not wait (said once)");
  }
}

}  // namespace window::internal
