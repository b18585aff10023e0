/*
 * Creates each record on first use: one LoopState per process, one DrawingThread per thread.
 */
#include "ui/window/internal/loop_state.h"

namespace window::internal {

LoopState& loop_state() {
  static LoopState state;
  return state;
}

DrawingThread& drawing_thread() {
  thread_local DrawingThread thread;
  return thread;
}

}  // namespace window::internal
