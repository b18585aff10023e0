#pragma once
// The Options page of site logins: the table of sites with their user names and masked passwords,
// New, Edit and Remove; New and Edit open the login dialog (`login_window.h`); under them the
// browser whose cookies yt-dlp reads (`video_cookies_group.h`). UI thread, inside
// the Options window.
#include "windows/optparts/page_context.h"

namespace optpages {

void logins_page(options::PageContext& page);

}  // namespace optpages
