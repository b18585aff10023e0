#pragma once
// Keeping the proxy script of the settings at hand: with "automatic configuration script" chosen,
// the script named by address is fetched in the background into the process-wide script cache
// that every download's proxy choice reads. UI thread.

#include "app/app.h"

namespace app {

// Starts the fetch when proxy_mode is 2 and a script address is set; else nothing. Called when the
// record is built and whenever the proxy settings change. A failure is logged and kept for showing
// (pacfetch::last_failure); an earlier good text stays in the cache.
void start_proxy_script_fetch(App& app);

}  // namespace app
