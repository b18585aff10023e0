#pragma once
// The settings' network choices as the engine takes them: the proxy (from the proxy keys, or the
// browser's proxy that came with a hand-off), the DNS choice, the connection count for a server
// and the site login for an address. Pure apart from the process-wide cache of fetched proxy
// scripts; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "settings/settings.h"
#include "core/url.h"
#include "engine/download.h"
#include "ipc/launch_request.h"

namespace settings {

struct Login {
  std::string user{};
  std::string password{};
  bool operator==(const Login&) const = default;
};

// The first site login whose site names the address's host and whose path is a leading run of
// whole path segments of the address's path (leading slashes ignored): "/priv" fits "/priv/a"
// but not "/private-x".
[[nodiscard]] std::optional<Login> site_login_for(const Settings& s, const url::Url& address);

// The per-server exception's count, else max_connections; at least 1, at most 32 (128 with
// many_connections).
[[nodiscard]] std::uint32_t connections_for(const Settings& s, const url::Url& address);

// The proxy keys alone.
[[nodiscard]] download::ProxySetting proxy_setting(const Settings& s);
// The browser's proxy (with the login it carries) or proxy script of the hand-off when
// proxy_from_browser is on, else the keys.
[[nodiscard]] download::ProxySetting proxy_for_request(const Settings& s, const ipc::LaunchRequest& handoff);

// The process-wide cache of fetched proxy scripts, keyed by the trimmed script address.
void remember_proxy_script(std::string_view address, std::string script);
[[nodiscard]] std::optional<std::string> cached_proxy_script(std::string_view address);
// Drops the cached script of `address` (nothing when none is cached).
void forget_proxy_script(std::string_view address);

// The DNS keys as a resolver choice; the system's DNS when they do not form a valid one.
[[nodiscard]] dns::DnsConfig dns_config(const Settings& s);

}  // namespace settings
