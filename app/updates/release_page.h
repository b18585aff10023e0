#pragma once
// The release's page that "Download" opens: the feed names it (html_url), but only an https
// address of the project's own repository on its code host is handed to the system; anything else
// (a file: address, another host) is logged and not opened. Any thread.
#include <string_view>

#include "crash/code_host.h"

namespace updates {

[[nodiscard]] bool is_release_page(std::string_view page, const crash::CodeHost& host);
// Opens the page with the system when it is the release's page. Whether it was opened.
bool open_release_page(std::string_view page, const crash::CodeHost& host);

}  // namespace updates
