#pragma once
// The atoms of the XDND protocol (version 5) and of the selections it moves data through, interned
// once per display connection.
#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace platform::internal {

inline constexpr long kXdndVersion = 5;

struct XdndAtoms {
  explicit XdndAtoms(Display* display);
  Atom aware, proxy, enter, position, status, leave, drop, finished, selection, type_list, action_copy;
  Atom uri_list, utf8_string, text_plain, targets, incr, property;
};

// The name of an atom; empty for None or an unknown one.
[[nodiscard]] std::string atom_name(Display* display, Atom atom);

// A 32-bit property of a window as atoms or ids (XdndAware, XdndProxy, XdndTypeList); empty when
// the window has none (or is gone: the caller's error handler keeps that quiet).
[[nodiscard]] std::vector<unsigned long> long_property(Display* display, Window window, Atom property);

// Sends a client message of the protocol to `to`, with `window` as the message's window field.
void send_xdnd(Display* display, Window to, Window window, Atom type, long l0, long l1, long l2, long l3, long l4);

}  // namespace platform::internal
