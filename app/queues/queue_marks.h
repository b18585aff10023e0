#pragma once
// The running marks of the queues, kept index for index with App::queues (never stored).

#include <cstddef>

#include "app/app.h"

namespace app {

[[nodiscard]] bool queue_running(const App& app, std::size_t index);
void set_queue_running(App& app, std::size_t index, bool running);

}  // namespace app
