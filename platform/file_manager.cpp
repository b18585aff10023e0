/*
 * Turns the path into a file: URI and hands it to the file manager in one blocking call on the
 * session bus, each failed step answered with false.
 */
#include "platform/file_manager.h"

#include <glib.h>
#include <systemd/sd-bus.h>

#include <array>
#include <cstdint>
#include <memory>

#include "platform/bus_handles.h"

namespace platform {
namespace {

// In microseconds: 3,000,000 is three seconds.
constexpr std::uint64_t kCallTimeoutUsec = 3'000'000;


}  // namespace

bool show_in_file_manager(const std::filesystem::path& file) {
  std::unique_ptr<gchar, decltype(&g_free)> uri(g_filename_to_uri(file.c_str(), nullptr, nullptr), g_free);
  if (!uri) return false;
  sd_bus* raw = nullptr;
  if (sd_bus_open_user(&raw) < 0) return false;
  BusHandle bus(raw);
  sd_bus_message* made = nullptr;
  if (sd_bus_message_new_method_call(bus.get(), &made, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                     "org.freedesktop.FileManager1", "ShowItems") < 0) {
    return false;
  }
  BusMessageHandle call(made);
  // sd-bus reads the list up to its null entry, so the array is the one URI and a terminator.
  if (sd_bus_message_append_strv(call.get(), std::array<char*, 2>{uri.get(), nullptr}.data()) < 0 ||
      sd_bus_message_append(call.get(), "s", "") < 0) {
    return false;
  }
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  const int r = sd_bus_call(bus.get(), call.get(), kCallTimeoutUsec, &error, &reply);
  // Freeing an unset error and dropping a null reply do nothing, so both lines serve success and
  // failure alike.
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  return r >= 0;
}

}  // namespace platform
