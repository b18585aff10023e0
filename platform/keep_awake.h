#pragma once
// Holding the computer awake: a systemd-logind inhibitor lock ("sleep:idle", mode "block") held as
// an open file descriptor, taken over the system bus; the desktop portal's Inhibit when logind
// can't be reached. At most one hold exists in the process.

#include <optional>
#include <string>

namespace platform {

// With a reason, takes a hold under that reason (replacing the one held); without, lets it go.
// True when the wanted state was reached. Failures are logged. Any thread (serialised inside);
// blocks on the bus for at most a few seconds.
bool set_keep_awake(const std::optional<std::string>& reason);

}  // namespace platform
