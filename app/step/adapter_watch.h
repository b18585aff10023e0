#pragma once
// Following the network adapter chosen in the settings: downloads stop when it goes away and
// start again when it is back; a change from one adapter to another restarts them on the new one.

#include <memory>
#include <vector>

#include "app/app.h"

namespace net {
struct AdapterInfo;
}

namespace app {

// The state of the adapter named by `choice_text` among `adapters` (none for an empty text).
[[nodiscard]] AdapterState adapter_state_of(std::string_view choice_text, const std::vector<net::AdapterInfo>& adapters);

// The logic step's adapter stage: at most once a second the system's adapters are listed; a
// changed state stops the running downloads (noting why in their history) and keeps their ids
// to start them again once the adapter is there.
void follow_adapter(App& app);
// The same with a given state (tests, and the stage above once it has listed the adapters).
void apply_adapter_state(App& app, const AdapterState& state);

}  // namespace app
