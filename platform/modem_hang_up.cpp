/*
 * Reads NetworkManager's list of active connections, asks for the type of each and requests
 * deactivation of the dial-up ones. Failures on the way shrink the result instead of being
 * reported: a list that can't be read counts as empty, and a type that can't be read as not
 * dial-up.
 */
#include "platform/modem_hang_up.h"

#include <systemd/sd-bus.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/bus_handles.h"

namespace platform {
namespace {

constexpr const char* kManager = "org.freedesktop.NetworkManager";
constexpr const char* kManagerPath = "/org/freedesktop/NetworkManager";

std::vector<std::string> active_connections(sd_bus* bus) {
  std::vector<std::string> out;
  sd_bus_message* reply = nullptr;
  if (sd_bus_get_property(bus, kManager, kManagerPath, kManager, "ActiveConnections", nullptr, &reply, "ao") < 0)
    return out;
  if (sd_bus_message_enter_container(reply, 'a', "o") >= 0) {
    // `path` points into the reply, so each one is copied into `out` before the reply is released.
    const char* path = nullptr;
    while (sd_bus_message_read(reply, "o", &path) > 0) out.emplace_back(path);
    sd_bus_message_exit_container(reply);
  }
  sd_bus_message_unref(reply);
  return out;
}

std::string connection_type(sd_bus* bus, const std::string& path) {
  char* type = nullptr;
  if (sd_bus_get_property_string(bus, kManager, path.c_str(), "org.freedesktop.NetworkManager.Connection.Active", "Type",
                                 nullptr, &type) < 0)
    return {};
  std::string out = type != nullptr ? type : "";
  // sd-bus allocates the string for the caller, who releases it with free() once it is copied.
  free(type);
  return out;
}

}  // namespace

bool is_dial_up_type(std::string_view type) { return type == "pppoe" || type == "gsm" || type == "cdma"; }

int hang_up_dial_up() {
  sd_bus* raw = nullptr;
  if (sd_bus_open_system(&raw) < 0) return 0;
  const BusHandle bus(raw);
  int asked = 0;
  for (const std::string& path : active_connections(bus.get())) {
    if (!is_dial_up_type(connection_type(bus.get(), path))) continue;
    // A refused call doesn't stop the loop and isn't counted: with gsm and pppoe active and the
    // pppoe call failing, the result is 1.
    if (sd_bus_call_method(bus.get(), kManager, kManagerPath, kManager, "DeactivateConnection", nullptr, nullptr, "o",
                           path.c_str()) >= 0)
      ++asked;
  }
  return asked;
}

}  // namespace platform
