#pragma once
// The desktop's proxy settings (GNOME, KDE, /etc/sysconfig...) through libproxy, when the program
// was built with it. libproxy is opened and its process-wide factory made on first use, and both
// are kept; libproxy is asked once per address.

#include <optional>
#include <string>
#include <vector>

namespace net {

// Whether the desktop settings can be asked at all (built with libproxy, and it opens). The first
// call opens it.
[[nodiscard]] bool desktop_proxy_available();
// libproxy's answer for the address, in its order ("direct://", "http://host:port", "socks://..."):
// empty when it has none, when libproxy is missing, or when the program was built without it.
// Blocking (a configured auto-config script may be fetched); any thread.
[[nodiscard]] std::vector<std::string> desktop_proxies(const std::string& address);

}  // namespace net
