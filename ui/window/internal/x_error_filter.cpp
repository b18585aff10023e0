#include "ui/window/internal/x_error_filter.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <atomic>
#include <mutex>

#include "core/log.h"

namespace window::internal {
namespace {

// Enough to tell what happened; a window drawn into after it was destroyed would fill the log.
constexpr unsigned long kLoggedErrors = 20;

std::atomic<unsigned long> g_seen{0};
std::atomic<unsigned long> g_logged{0};
// Set while window_still_exists asks: its error is the answer, not news.
thread_local bool t_asking = false;

logging::Logger& logger() {
  static logging::Logger log = logging::get("zarodownload::window");
  return log;
}

int filter(Display* display, XErrorEvent* error) {
  ++g_seen;
  if (t_asking) return 0;
  if (error->error_code == BadWindow &&
      (error->request_code == X_SendEvent || error->request_code == X_ChangeProperty)) {
    return 0;
  }
  const unsigned long logged = ++g_logged;
  if (logged > kLoggedErrors) return 0;
  // The error's text comes from Xlib's own table: no request to the server from inside the handler.
  char text[160] = {};
  XGetErrorText(display, error->error_code, text, sizeof text);
  logger().warn("X error {} ({}) of request {}.{} on 0x{:x}: ignored{}", static_cast<int>(error->error_code), text,
                static_cast<int>(error->request_code), static_cast<int>(error->minor_code), error->resourceid,
                logged == kLoggedErrors ? "; later X errors are not logged" : "");
  return 0;
}

}  // namespace

void install_x_error_filter() {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  XSetErrorHandler(filter);
}

bool window_still_exists(void* display, unsigned long window) {
  XWindowAttributes attributes{};
  t_asking = true;
  const Status got = XGetWindowAttributes(static_cast<Display*>(display), window, &attributes);
  t_asking = false;
  return got != 0;
}

unsigned long x_errors_seen() { return g_seen.load(); }

}  // namespace window::internal
