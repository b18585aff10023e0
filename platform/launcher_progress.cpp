/*
 * Turns a wanted progress state into a signal on the session bus and stays silent when it would
 * repeat the last one. A pure comparison decides whether there is something to tell. The sender
 * keeps the last state and the open connection per thread, and records a state as told only after
 * the signal was flushed.
 */
#include "platform/launcher_progress.h"

#include <systemd/sd-bus.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "platform/bus_handles.h"
#include "platform/desktop_entry.h"

namespace platform {
namespace {

constexpr const char* kLauncherPath = "/com/zarodownload/LauncherEntry";

bool send_update(sd_bus* bus, const LauncherShown& s) {
  sd_bus_message* raw = nullptr;
  if (sd_bus_message_new_signal(bus, &raw, kLauncherPath, "com.canonical.Unity.LauncherEntry", "Update") < 0) return false;
  const BusMessageHandle m(raw);
  const std::string app = "application://" + std::string(kDesktopId);
  const double value = s.thousandths / 1000.0;
  const int visible = s.shown ? 1 : 0;
  // The 2 counts the dictionary entries that follow, each a key, a type and a value; it must match
  // them, or the arguments are misread.
  if (sd_bus_message_append(m.get(), "sa{sv}", app.c_str(), 2, "progress", "d", value, "progress-visible", "b",
                            visible) < 0)
    return false;
  if (sd_bus_send(bus, m.get(), nullptr) < 0) return false;
  return sd_bus_flush(bus) >= 0;
}

}  // namespace

std::optional<LauncherShown> launcher_change(std::optional<LauncherShown> last, LauncherProgress wanted) {
  LauncherShown next{.shown = wanted.shown};
  // A hidden state keeps 0 here, so two hidden states compare equal whatever their fractions. When
  // shown, 0.4567 becomes 457 and 1.7 is clamped to 1000.
  if (wanted.shown)
    next.thousandths = static_cast<std::uint32_t>(std::lround(1000 * std::clamp(wanted.fraction, 0.0, 1.0)));
  if (!last) {
    // Nothing was shown before: a hidden bar needs no signal.
    if (!wanted.shown) return std::nullopt;
    return next;
  }
  if (!last->shown && !wanted.shown) return std::nullopt;
  if (*last == next) return std::nullopt;
  return next;
}

void show_launcher_progress(LauncherProgress wanted) {
  thread_local std::optional<LauncherShown> last;
  thread_local BusHandle bus;
  const auto change = launcher_change(last, wanted);
  if (!change) return;
  if (!bus) {
    sd_bus* raw = nullptr;
    if (sd_bus_open_user(&raw) < 0) return;
    bus.reset(raw);
  }
  if (send_update(bus.get(), *change)) {
    last = change;
  } else {
    // `last` stays as it was, so the same state asked for again is sent again, over a new
    // connection.
    bus.reset();
  }
}

}  // namespace platform
