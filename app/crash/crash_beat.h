#pragma once
// The logic step's part in crash reports: the freeze watchdog's beat at the start of the step and,
// at most every 2 s, the application's state for the crash monitor. Both do nothing beyond local
// bookkeeping while crash reports are off (command-line and windowless modes).

namespace app {

struct App;

void crash_beat(App& app);

}  // namespace app
