#include "ui/access/bus_probe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <systemd/sd-bus.h>

#include <cstdlib>
#include <memory>
#include <string_view>

namespace a11y {

namespace {

constexpr const char* kLauncherName = "org.a11y.Bus";

bool display_names_a_bus() {
  if (!std::getenv("DISPLAY")) return false;
  // A connection of our own: the window's belongs to the UI thread.
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  bool found = false;
  if (const Atom atom = XInternAtom(display, "AT_SPI_BUS", True); atom != None) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), atom, 0, 1024, False, AnyPropertyType, &type, &format,
                           &items, &after, &data) == Success) {
      found = data && items > 0;
    }
    if (data) XFree(data);
  }
  XCloseDisplay(display);
  return found;
}

struct BusUnref {
  void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};

// The launcher's answer names the accessibility bus; the call starts the launcher when no one owns
// its name yet and the session bus can activate it.
bool launcher_gives_address() {
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS") && !std::getenv("XDG_RUNTIME_DIR")) return false;
  sd_bus* raw = nullptr;
  if (sd_bus_open_user(&raw) < 0) return false;
  std::unique_ptr<sd_bus, BusUnref> bus(raw);
  sd_bus_set_method_call_timeout(bus.get(), 10'000'000);  // µs: a launcher started on a loaded machine
  sd_bus_message* reply = nullptr;
  const char* address = nullptr;
  bool found = false;
  if (sd_bus_call_method(bus.get(), kLauncherName, "/org/a11y/bus", kLauncherName, "GetAddress", nullptr, &reply,
                         "") >= 0 &&
      sd_bus_message_read(reply, "s", &address) >= 0) {
    found = address && *address;
  }
  sd_bus_message_unref(reply);
  return found;
}

}  // namespace

bool accessibility_bus_reachable() { return display_names_a_bus() || launcher_gives_address(); }

}  // namespace a11y
