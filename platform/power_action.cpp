#include "platform/power_action.h"

#include <systemd/sd-bus.h>

#include <cstring>
#include <memory>

#include "core/log.h"

namespace platform {

namespace {

struct PowerBusCloser {
  void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};

const char* method_for(PowerKind kind) {
  switch (kind) {
    case PowerKind::shut_down:
      return "PowerOff";
    case PowerKind::sleep:
      return "Suspend";
    case PowerKind::hibernate:
      return "Hibernate";
  }
  return "PowerOff";
}

}  // namespace

std::expected<void, std::string> run_power_action(PowerKind kind) {
  sd_bus* raw = nullptr;
  if (const int r = sd_bus_open_system(&raw); r < 0)
    return std::unexpected(std::string("the system bus can't be reached: ") + std::strerror(-r));
  std::unique_ptr<sd_bus, PowerBusCloser> bus(raw);
  const char* method = method_for(kind);
  sd_bus_error error = SD_BUS_ERROR_NULL;
  // The argument is logind's "interactive": false, nobody is there to answer a password prompt.
  const int r = sd_bus_call_method(bus.get(), "org.freedesktop.login1", "/org/freedesktop/login1",
                                   "org.freedesktop.login1.Manager", method, &error, nullptr, "b", 0);
  if (r < 0) {
    std::string text = error.message != nullptr ? error.message : std::strerror(-r);
    sd_bus_error_free(&error);
    return std::unexpected(std::move(text));
  }
  logging::get("zarodownload::platform").info("power: logind took {}", method);
  return {};
}

}  // namespace platform
