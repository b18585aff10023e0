#pragma once
// The system's proxy settings: on Linux the environment variables http_proxy, https_proxy,
// all_proxy and no_proxy (lower case before upper case). Read afresh on every call.

#include "core/url.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace net {

// Looks one environment variable up; nothing when unset.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The proxy that applies to the address, as address text with its scheme ("http://" put in front
// when the setting has none); nothing when the address goes direct or has no host. Any thread.
[[nodiscard]] std::optional<std::string> system_proxy_for(const url::Url& address);
// The same rule over the given variables.
[[nodiscard]] std::optional<std::string> system_proxy_from(const url::Url& address, const EnvLookup& env);

}  // namespace net
