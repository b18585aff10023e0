/*
 * Writes and reads back one text property on a window's X11 handle; both functions give up early
 * when x11_of finds no such handle.
 */
#include "ui/window/theme_variant.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <string_view>

#include "ui/window/internal/x11_window.h"

namespace window {
using internal::x11_of;

bool set_theme_variant(SDL_Window* window, bool dark) {
  const auto x = x11_of(window);
  if (!x) return false;
  const Atom property = XInternAtom(x->display, "_GTK_THEME_VARIANT", False);
  const Atom utf8 = XInternAtom(x->display, "UTF8_STRING", False);
  const std::string_view value = dark ? "dark" : "light";
  XChangeProperty(x->display, x->id, property, utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(value.data()), static_cast<int>(value.size()));
  // Xlib buffers requests; without the flush the change could wait there until later traffic.
  XFlush(x->display);
  return true;
}

std::optional<std::string> theme_variant(SDL_Window* window) {
  const auto x = x11_of(window);
  if (!x) return std::nullopt;
  // Looks the name up without creating it: None means that no client has interned it, so no window
  // can carry the property.
  const Atom property = XInternAtom(x->display, "_GTK_THEME_VARIANT", True);
  if (property == None) return std::nullopt;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The length counts 32-bit units, so 64 reads at most 256 bytes.
  if (XGetWindowProperty(x->display, x->id, property, 0, 64, False, AnyPropertyType, &type, &format, &count, &after,
                         &data) != Success ||
      !data) {
    return std::nullopt;
  }
  std::string value(reinterpret_cast<const char*>(data), count);
  XFree(data);
  return value;
}

}  // namespace window
