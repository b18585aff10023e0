#pragma once
// Stopping the windowless service from outside: Ctrl+C (SIGINT), a service manager or container
// runtime (SIGTERM) and a closed terminal (SIGHUP) all ask for the orderly stop.

#include <atomic>
#include <functional>
#include <memory>

namespace rt {
class Runtime;
}

namespace headless {

// Watches the three signals on the runtime until it shuts down. On the first one, or when the
// watch itself fails, sets `stop` and calls `wake`. Keep the returned handle until the runtime
// has been shut down; dropping it ends the watch.
[[nodiscard]] std::shared_ptr<void> wait_for_interrupt(rt::Runtime& runtime, std::shared_ptr<std::atomic<bool>> stop,
                                                       std::function<void()> wake);

}  // namespace headless
