/*
 * Reads one boolean property over a system bus connection opened and closed within the call.
 */
#include "platform/user_idle.h"

#include <systemd/sd-bus.h>

namespace platform {

std::optional<bool> user_idle() {
  sd_bus* bus = nullptr;
  if (sd_bus_open_system(&bus) < 0) return std::nullopt;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  // An int, since sd-bus writes a 'b' value as a full int.
  int idle = 0;
  const int r = sd_bus_get_property_trivial(bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                                            "org.freedesktop.login1.Manager", "IdleHint", &error, 'b', &idle);
  sd_bus_error_free(&error);
  sd_bus_flush_close_unref(bus);
  if (r < 0) return std::nullopt;
  return idle != 0;
}

}  // namespace platform
