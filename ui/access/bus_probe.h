#pragma once
// Whether the desktop has an accessibility bus to publish to: the AT_SPI_BUS property on the X
// display's root window, or the bus launcher's name "org.a11y.Bus" owned on the session bus. Blocks
// for at most about a second when the session bus is slow to answer; answers false at once without
// the property and without a session bus. Any thread; not the UI thread (it may block).
namespace a11y {

[[nodiscard]] bool accessibility_bus_reachable();

}  // namespace a11y
