// Owning handles of sd-bus objects: a connection flushed and closed, a message let go, when the
// handle ends.
#pragma once

#include <systemd/sd-bus.h>

#include <memory>

namespace platform {

struct BusClose {
  void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct BusMessageUnref {
  void operator()(sd_bus_message* m) const { sd_bus_message_unref(m); }
};

using BusHandle = std::unique_ptr<sd_bus, BusClose>;
using BusMessageHandle = std::unique_ptr<sd_bus_message, BusMessageUnref>;

}  // namespace platform
