#pragma once
// The windowed program: the command line read as a hand-off, the wait for an instance that is
// updating itself, the hand-off to a running instance, the instance lock, and then the window with
// the App: the request channel (the program's own command line first), the hand-off listener, the
// list, logging and crash reports, the window options and renderers, and the tidy end after the
// window closed (the list saved by the App's drop, the lock freed last).

#include <string>
#include <vector>

namespace startup {

// `args` is the whole argument list, program path first; `--data <folder>` in it names the data
// folder. The exit code: 0 when a running instance took the request (or an exit request found
// none), or the window ran and closed (also on SIGTERM, SIGINT or SIGHUP); 1 when no data folder,
// an instance that holds the lock but takes no request, or no renderer could open the window; 2
// when `--data` has no folder.
[[nodiscard]] int run_windowed(const std::vector<std::string>& args);

}  // namespace startup
