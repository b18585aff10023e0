#pragma once
// The system's proxy settings: on Linux the environment variables http_proxy, https_proxy,
// all_proxy and no_proxy (lower case before upper case; HTTP_PROXY is ignored when REQUEST_METHOD
// is set, as a CGI program's environment carries the client's "Proxy:" header there), then, when
// no variable names a proxy, the desktop's settings through libproxy. The variables are read afresh
// on every call; the desktop's answer for a scheme, host and port is used again for two seconds.

#include "core/url.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace net {

// Looks one environment variable up; nothing when unset.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The desktop's proxy list for an address text, in its order ("direct://", "http://h:p", ...).
using DesktopLookup = std::function<std::vector<std::string>(const std::string& address)>;

// The proxy that applies to the address, as address text with its scheme ("http://" put in front
// when the setting has none); nothing when the address goes direct or has no host. A setting that
// does not read as a proxy address is given back as it is, for the caller to refuse. Blocking
// (the desktop lookup may fetch a configured script); any thread.
[[nodiscard]] std::optional<std::string> system_proxy_for(const url::Url& address);
// The environment's rule alone, over the given variables.
[[nodiscard]] std::optional<std::string> system_proxy_from(const url::Url& address, const EnvLookup& env);
// The whole rule: the environment, then the desktop when no variable names a proxy for the
// address; no_proxy applies to both.
[[nodiscard]] std::optional<std::string> system_proxy_from(const url::Url& address, const EnvLookup& env,
                                                           const DesktopLookup& desktop);
// The first usable entry of a desktop answer: nothing for "direct://" (or an empty list); "socks://"
// reads as SOCKS5; entries of other kinds (an unrun auto-config script) are passed over.
[[nodiscard]] std::optional<std::string> proxy_from_desktop_answer(const std::vector<std::string>& answer);

// The system's proxy for an address text, in its printed form: nothing when the address does not
// read, or the system says to connect directly. Blocking; any thread.
[[nodiscard]] std::optional<std::string> proxy_uri_text(std::string_view address);

}  // namespace net
