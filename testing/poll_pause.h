#pragma once
// The pause between two looks at something a test waits for: short at first, so that what comes
// soon is seen at once, and longer as the wait goes on (5 ms and a twentieth of the time waited so
// far, at most 50 ms), so that a wait of a minute does not keep the program under test busy
// answering the driver two hundred times a second.
#include <algorithm>
#include <chrono>
#include <thread>

namespace fixture {

inline void pause_before_next_look(std::chrono::steady_clock::time_point waiting_since) {
  using namespace std::chrono;
  const auto waited = duration_cast<milliseconds>(steady_clock::now() - waiting_since);
  std::this_thread::sleep_for(std::min(milliseconds(5) + waited / 20, milliseconds(50)));
}

}  // namespace fixture
