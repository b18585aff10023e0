#pragma once
// The windowed program's start up to its window: the command line read as a hand-off, the wait for
// an instance that is updating itself, the hand-off to a running instance, and the instance lock.
// The window itself is not part of the program yet: a start that would open it says so.

#include <string>
#include <vector>

namespace startup {

// `args` is the whole argument list, program path first. The exit code: 0 when a running instance
// took the request (or an exit request found none); 1 when no data folder, an instance that holds
// the lock but takes no request, or a start that would need the window.
[[nodiscard]] int run_windowed(const std::vector<std::string>& args);

}  // namespace startup
