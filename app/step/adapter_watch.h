#pragma once
// Following the network adapter chosen in the settings: downloads stop when it goes away and
// start again when it is back; a change from one adapter to another restarts them on the new one.

#include <memory>
#include <vector>

#include "app/app.h"

namespace net {
class AdapterChoice;
}

namespace app {

// The App's record of an adapter choice (none, connected with its addresses, or missing).
[[nodiscard]] AdapterState adapter_state_of(const net::AdapterChoice& choice);

// The logic step's adapter stage: the state the network watcher last saw; a changed state stops
// the running downloads (noting why in their history) and keeps their ids to start them again
// once the adapter is there.
void follow_adapter(App& app);
// The same with a given state (tests, and the stage above).
void apply_adapter_state(App& app, const AdapterState& state);

}  // namespace app
