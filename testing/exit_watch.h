#pragma once
// The end of a test process that does not come. Once its tests have run, a test program leaves
// through its statics' destructors and the libraries' exit handlers; a thread left running that
// one of them waits for holds the process there, and the runner waits for it until its time-out
// and reports a test that passed as timed out. watch_exit() gives the end `grace`, then prints the
// threads still there (their names, what each waits in) and ends the process with `result`.

#include <chrono>

namespace fixture {

void watch_exit(int result, std::chrono::seconds grace = std::chrono::seconds(20));

}  // namespace fixture
