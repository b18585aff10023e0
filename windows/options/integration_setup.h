#pragma once
// The one-click set-up of the browser integration: the host program beside this program
// ("zarodownload-nmhost") registered with this user's browsers (its manifests written into their
// native-messaging folders) on a worker thread named "set-up". Never two runs at a time; each run
// that ends counts one more generation, so the windows that show the integration's state read it
// again. UI thread.
#include <cstdint>

namespace options {

// Starts a run unless one is under way; returns at once.
void start_browser_setup();
// The number of runs that have ended in this process.
[[nodiscard]] std::uint64_t browser_setup_generation();

}  // namespace options
