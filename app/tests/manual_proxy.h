#pragma once
// Settings that send every http and https request through one proxy typed by hand.

#include "settings/settings.h"

#include <cstdint>
#include <string>

namespace zdtest {

// `host` may carry a login ("user:password@127.0.0.1"); the logic step hands it on.
inline void use_manual_proxy(settings::Settings& s, std::string host, std::uint16_t port) {
  s.proxy_mode = 3;
  s.proxy_host = std::move(host);
  s.proxy_port = std::to_string(port);
  s.proxy_http = true;
  s.proxy_https = true;
}

}  // namespace zdtest
