#pragma once
// The Sites Logins page's "Cookies for video sites" group: Off, or the browser whose cookies yt-dlp
// reads (from the browsers this user has, found when the window opened), with an optional profile
// typed or picked as a folder. Edits the Options window's working settings. UI thread, inside the
// Options window.
#include "windows/optparts/page_context.h"

namespace optpages {

void video_cookies_group(options::PageContext& page);

}  // namespace optpages
