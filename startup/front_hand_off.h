#pragma once
// The front's part of a windowed start (`zarodownload -d <url> -n`, a magnet link, a second start):
// the request goes to the instance that runs, on the channel, from this small process; the full
// program (the window and everything it loads) starts only when no instance took it.

#include <string>
#include <vector>

namespace startup {

// `args`: the whole command line, program path first. True when the running instance answered
// "ok": the start is over, with status 0. False when the full program must run this start: the
// command line is not a windowed start (the service, the crash monitor, forgetting sign-ins), it
// comes from an update, no instance runs, or the one that runs did not take the request (the full
// program tries again and words the failure).
[[nodiscard]] bool handed_over_in_front(const std::vector<std::string>& args);

// True when `args` (program path first) start the windowless service, which runs as a program of
// its own: `--headless` in any position, unless the start is the crash monitor's or forgets stored
// sign-ins (those come first, as in the full program). The command line's `--cli` is the caller's.
[[nodiscard]] bool is_service_start(const std::vector<std::string>& args);

}  // namespace startup
