#include "ui/window/internal/x_error_filter.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <mutex>

namespace window::internal {
namespace {

XErrorHandler g_previous = nullptr;

int filter(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow &&
      (error->request_code == X_SendEvent || error->request_code == X_ChangeProperty)) {
    return 0;
  }
  return g_previous ? g_previous(display, error) : 0;
}

}  // namespace

void install_x_error_filter() {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  // Put back on top when another handler replaced it since, chaining to that one.
  const XErrorHandler current = XSetErrorHandler(filter);
  if (current != filter) g_previous = current;
}

}  // namespace window::internal
