#pragma once
// The logic step's push of the App's network choices into the process-wide slots.

#include "app/app.h"

namespace app {

void push_network_settings(const App& app);

}  // namespace app
