/*
 * Installs one process-wide Xlib error handler that looks up the failing connection in a
 * mutex-guarded list.
 */
#include "platform/internal/quiet_x_errors.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace platform::internal {
namespace {

std::mutex g_mutex;
std::vector<Display*> g_quiet;
XErrorHandler g_previous = nullptr;

int handler(Display* display, XErrorEvent* error) {
  XErrorHandler previous = nullptr;
  {
    std::lock_guard lock(g_mutex);
    if (std::find(g_quiet.begin(), g_quiet.end(), display) != g_quiet.end()) return 0;
    // Copied out so that the previous handler runs with the mutex free.
    previous = g_previous;
  }
  return previous ? previous(display, error) : 0;
}

}  // namespace

void keep_display_quiet(Display* display) {
  std::lock_guard lock(g_mutex);
  g_quiet.push_back(display);
  // On top of whatever was installed since, chaining to it.
  const XErrorHandler current = XSetErrorHandler(handler);
  // Once ours is installed, Xlib returns it here; storing it would make handler call itself
  // without end.
  if (current != handler) g_previous = current;
}

void forget_quiet_display(Display* display) {
  std::lock_guard lock(g_mutex);
  std::erase(g_quiet, display);
}

}  // namespace platform::internal
