#include "app/video/tool_settings.h"

#include "tools/process/tool_commands.h"

namespace app {

void push_tool_settings(const App& app) {
  // An empty or unknown browser name means no browser cookies.
  proc::set_cookie_source(proc::cookie_source_from(app.settings.video_cookies, app.settings.video_cookies_profile));
}

}  // namespace app
