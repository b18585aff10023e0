/*
 * Holds the Xlib groundwork of a drag: looking up atoms by name and back, reading a window's list
 * properties and sending protocol messages.
 */
#include "platform/internal/xdnd_atoms.h"

#include <X11/Xatom.h>

#include <memory>

namespace platform::internal {
namespace {

// False has the server create an atom that does not exist yet, so a name no other program has used
// still gets one.
Atom intern(Display* display, const char* name) { return XInternAtom(display, name, False); }

}  // namespace

XdndAtoms::XdndAtoms(Display* d)
    : aware(intern(d, "XdndAware")),
      proxy(intern(d, "XdndProxy")),
      enter(intern(d, "XdndEnter")),
      position(intern(d, "XdndPosition")),
      status(intern(d, "XdndStatus")),
      leave(intern(d, "XdndLeave")),
      drop(intern(d, "XdndDrop")),
      finished(intern(d, "XdndFinished")),
      selection(intern(d, "XdndSelection")),
      type_list(intern(d, "XdndTypeList")),
      action_copy(intern(d, "XdndActionCopy")),
      uri_list(intern(d, "text/uri-list")),
      utf8_string(intern(d, "UTF8_STRING")),
      text_plain(intern(d, "text/plain")),
      targets(intern(d, "TARGETS")),
      incr(intern(d, "INCR")),
      property(intern(d, "ZD_XDND_DATA")) {}

std::string atom_name(Display* display, Atom atom) {
  if (atom == None) return {};
  std::unique_ptr<char, decltype(&XFree)> name(XGetAtomName(display, atom), XFree);
  return name ? std::string(name.get()) : std::string();
}

std::vector<unsigned long> long_property(Display* display, Window window, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> values;
  // Reads from the start, at most 1024 items of 32 bits, and leaves the property in place. Any
  // type is accepted, as callers read both atoms and window ids.
  if (XGetWindowProperty(display, window, property, 0, 1024, False, AnyPropertyType, &type, &format, &count, &after,
                         &data) != Success) {
    return values;
  }
  // Xlib hands 32-bit items as longs.
  if (data && format == 32) {
    // Where a long has 64 bits, three items fill 24 bytes, not 12, so a cast to a 32-bit type
    // would misread them.
    const auto* items = reinterpret_cast<const unsigned long*>(data);
    values.assign(items, items + count);
  }
  if (data) XFree(data);
  return values;
}

void send_xdnd(Display* display, Window to, Window window, Atom type, long l0, long l1, long l2, long l3, long l4) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.display = display;
  e.xclient.window = window;
  e.xclient.message_type = type;
  e.xclient.format = 32;
  e.xclient.data.l[0] = l0;
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3;
  e.xclient.data.l[4] = l4;
  // With an empty event mask the event goes to the client that created `to`. Xlib only queues the
  // request; it leaves with the next flush or round trip.
  XSendEvent(display, to, False, NoEventMask, &e);
}

}  // namespace platform::internal
