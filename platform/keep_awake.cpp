/*
 * Keeps the computer awake through one process-wide hold, taken from logind or, failing that, from
 * the desktop portal. set_keep_awake locks the mutex for its whole run, drops the current hold and
 * takes a new one if given a reason. The helpers use the hold without locking, so they must be
 * called with that mutex held.
 */
#include "platform/keep_awake.h"

#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <mutex>

#include "core/log.h"
#include "core/unique_fd.h"
#include "platform/bus_handles.h"

namespace platform {
namespace {

logging::Logger power_logger() { return logging::get("zarodownload::platform"); }

// At most one kind is held at a time: release() clears both, and the portal is tried only after
// logind has failed.
struct Hold {
  posix::UniqueFd inhibitor;           // logind: the lock lasts while this is open
  sd_bus* session = nullptr;           // portal: the request lasts while it is not closed
  std::string portal_request;
};

std::mutex hold_mutex;
Hold hold;


bool logind_inhibit(const std::string& reason) {
  sd_bus* raw = nullptr;
  if (int r = sd_bus_open_system(&raw); r < 0) {
    power_logger().warn("wake: the system bus can't be reached: {}", strerror(-r));
    return false;
  }
  BusHandle bus(raw);
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply_raw = nullptr;
  const int r = sd_bus_call_method(bus.get(), "org.freedesktop.login1", "/org/freedesktop/login1",
                                   "org.freedesktop.login1.Manager", "Inhibit", &error, &reply_raw, "ssss",
                                   "sleep:idle", "Zaro Download", reason.c_str(), "block");
  BusMessageHandle reply(reply_raw);
  if (r < 0) {
    power_logger().warn("wake: logind refused the inhibitor lock: {}", error.message != nullptr ? error.message : strerror(-r));
    sd_bus_error_free(&error);
    return false;
  }
  int fd = -1;
  if (sd_bus_message_read(reply.get(), "h", &fd) < 0 || fd < 0) return false;
  // The message owns its descriptor; keep a copy of our own.
  hold.inhibitor.reset(::fcntl(fd, F_DUPFD_CLOEXEC, 3));
  return static_cast<bool>(hold.inhibitor);
}

bool portal_inhibit(const std::string& reason) {
  sd_bus* bus = nullptr;
  if (sd_bus_open_user(&bus) < 0) return false;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  // Flags: 4 suspend, 8 idle.
  const int r = sd_bus_call_method(bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                                   "org.freedesktop.portal.Inhibit", "Inhibit", &error, &reply, "sua{sv}", "", 12u,
                                   1, "reason", "s", reason.c_str());
  sd_bus_error_free(&error);
  const char* path = nullptr;
  if (r < 0 || sd_bus_message_read(reply, "o", &path) < 0 || path == nullptr) {
    sd_bus_message_unref(reply);
    sd_bus_flush_close_unref(bus);
    return false;
  }
  // path points into the reply, so it is copied before the reply is released.
  hold.portal_request = path;
  // The connection is kept open here instead of being closed, since the request would end with it.
  hold.session = bus;
  sd_bus_message_unref(reply);
  return true;
}

void release() {
  hold.inhibitor.reset();
  if (hold.session != nullptr) {
    // Close is sent on the connection that made the request, and before that connection goes. Its
    // result is ignored, as the hold is given up either way.
    sd_bus_call_method(hold.session, "org.freedesktop.portal.Desktop", hold.portal_request.c_str(),
                       "org.freedesktop.portal.Request", "Close", nullptr, nullptr, "");
    sd_bus_flush_close_unref(hold.session);
    hold.session = nullptr;
    hold.portal_request.clear();
  }
}

}  // namespace

bool set_keep_awake(const std::optional<std::string>& reason) {
  std::lock_guard lock(hold_mutex);
  // Dropping first means a new reason replaces the old hold, and repeated calls do not pile up
  // locks. With nothing held this does nothing.
  release();
  if (!reason) return true;
  if (logind_inhibit(*reason) || portal_inhibit(*reason)) return true;
  power_logger().warn("wake: the computer can't be kept awake");
  return false;
}

}  // namespace platform
