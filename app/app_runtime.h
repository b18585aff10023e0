#pragma once
// The runtime of an App that downloads, the window's and the headless service's alike.
#include "core/runtime.h"

namespace app {

// Two workers carry the transfers (the command-line get moves a large file on one); a worker per
// core only woke each other for every small event. Two file threads do the downloads' own file
// calls (part files made and finished, state saves): a call handed over while both are busy waits
// for one instead of waking a third; four of them took about 8% more processor time for a burst
// of 1,000 small downloads handed to the service. One slow flush still leaves the other thread to
// the rest.
[[nodiscard]] inline rt::Runtime::Options app_runtime_options() { return {.workers = 2, .file_threads = 2}; }

}  // namespace app
