#pragma once
// Driving an App without a window in a test: its logic step, again and again, until what the test
// waits for holds.
#include <chrono>
#include <thread>

#include "app/app.h"
#include "app/step/logic_step.h"

namespace zdtest {

// Runs the App's logic step every `pause` until `done` holds (checked after each step); false
// once `limit` has passed.
template <class Pred>
bool step_until(app::App& app, Pred done, std::chrono::milliseconds limit,
                std::chrono::milliseconds pause = std::chrono::milliseconds(5)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    app::logic_step(app);
    if (done()) return true;
    std::this_thread::sleep_for(pause);
  }
  return false;
}

}  // namespace zdtest
