#include "platform/power_action.h"

#include <systemd/sd-bus.h>

#include <cstring>
#include <memory>

#include "core/log.h"
#include "platform/bus_handles.h"

namespace platform {

namespace {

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
  BusHandle bus(raw);
  const char* method = method_for(kind);
  auto failure = [](sd_bus_error& error, int r) {
    std::string text = error.message != nullptr ? error.message : std::strerror(-r);
    sd_bus_error_free(&error);
    return std::unexpected(std::move(text));
  };

  // First logind's own "can it?" (CanPowerOff, CanSuspend, CanHibernate): only "yes" lets the
  // action go without a prompt; "challenge" would need a password nobody is there to type, "no"
  // and "na" mean the system or its policy won't.
  const std::string can_method = std::string("Can") + method;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  int r = sd_bus_call_method(bus.get(), "org.freedesktop.login1", "/org/freedesktop/login1",
                             "org.freedesktop.login1.Manager", can_method.c_str(), &error, &reply, "");
  if (r < 0) return failure(error, r);
  const char* answer = nullptr;
  r = sd_bus_message_read(reply, "s", &answer);
  const std::string can = r >= 0 && answer != nullptr ? answer : "";
  sd_bus_message_unref(reply);
  if (r < 0) return std::unexpected(std::string("logind's answer to ") + can_method + " can't be read: " + std::strerror(-r));
  if (can != "yes") return std::unexpected("logind does not allow it now (" + can_method + ": " + can + ")");

  // The argument is logind's "interactive": false, nobody is there to answer a password prompt.
  r = sd_bus_call_method(bus.get(), "org.freedesktop.login1", "/org/freedesktop/login1",
                         "org.freedesktop.login1.Manager", method, &error, nullptr, "b", 0);
  if (r < 0) return failure(error, r);
  logging::get("zarodownload::platform").info("power: logind took {}", method);
  return {};
}

}  // namespace platform
