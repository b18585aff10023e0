#pragma once
// Whether the desktop has an accessibility bus to publish to: the AT_SPI_BUS property on the X
// display's root window, or the address the bus launcher "org.a11y.Bus" gives on the session bus.
// Asking the launcher starts it through D-Bus activation when it does not run yet, as every
// toolkit's bridge does, so a screen reader started later finds the program. Blocks while the
// launcher starts (at most a few seconds); answers false at once without the property and without
// a session bus, and soon when the session bus knows no launcher. Any thread; not the UI thread.
namespace a11y {

[[nodiscard]] bool accessibility_bus_reachable();

}  // namespace a11y
