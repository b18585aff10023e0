#pragma once
// The logic step's push of the settings that yt-dlp and gallery-dl runs read into the tools'
// process-wide slots: the browser (and profile) whose cookies the tools read. UI thread.

#include "app/app.h"

namespace app {

void push_tool_settings(const App& app);

}  // namespace app
