#pragma once
// The Options page of proxies: a browser's proxy for its downloads, no proxy, the system's, a
// configuration script or a proxy of one's own with its login and protocols, "Get System", FTP's
// passive mode and the network adapter downloads go through. UI thread, inside the Options window.
#include "windows/optparts/page_context.h"

namespace optpages {

void proxy_page(options::PageContext& page);

}  // namespace optpages
