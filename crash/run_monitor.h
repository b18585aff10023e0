#pragma once
// The crash monitor process (`zarodownload --crash-monitor <socket> --data <folder> --parent
// <pid>`): it serves its parent's crash channel to the end and writes the reports.

#include "crash/client.h"

namespace crash {

// Runs on the process's main thread until the parent has gone; gives the exit code (always 0:
// the exit code never depends on a report).
int run_monitor(const MonitorArgs& args);

}  // namespace crash
