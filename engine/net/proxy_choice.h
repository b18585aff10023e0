#pragma once
// How a download's client picks its proxy: the proxy setting, the system's proxy, a proxy script's
// answer and the adapter's reach.

#include "core/url.h"
#include "engine/download.h"
#include "engine/download_error.h"
#include "engine/net/adapters.h"
#include "engine/net/script_error.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace download {

// One entry of a proxy script's answer: a proxy address with its scheme, or direct (nothing).
struct ScriptEntry {
  std::optional<std::string> proxy;
  bool operator==(const ScriptEntry&) const = default;
};
// The first entry that is direct or whose proxy address the client can use.
[[nodiscard]] std::optional<ScriptEntry> pick_script_proxy(const std::vector<ScriptEntry>& entries);

// A proxy address as the client uses it: http, https, socks4, socks4a, socks5 or socks5h, with an
// explicit port; "http://" is put in front of an address without a scheme, SOCKS defaults to 1080.
// Nothing when it still does not read.
[[nodiscard]] std::optional<url::Url> read_proxy_address(std::string_view text);

// How the client picks the proxy of each address it connects to.
struct ProxyPlan {
  enum class Kind : std::uint8_t {
    Direct,  // no proxy, the system's settings switched off
    Fixed,   // `url` for the schemes flagged below
    System,  // the system's proxy for each address
  };
  Kind kind = Kind::Direct;
  std::string url;
  std::optional<ProxyLogin> login;
  bool http = false;
  bool https = false;
};

struct ProxyDecision {
  ProxyPlan plan{};
  bool proxied = false;      // requests for the download's address go through a proxy
  bool proxy_local = false;  // the chosen proxy runs on this computer
  std::optional<pac::ScriptError> script_failure;  // when the system's choice stood in for the script
};

// Where the builder learns the system's proxy and a proxy script's answer (replaceable in tests).
struct ProxySources {
  std::function<std::optional<std::string>(const url::Url&)> system{};
  // The script's answer, or the reason it gave none.
  std::function<std::expected<std::vector<ScriptEntry>, pac::ScriptError>(const std::string& script,
                                                                          const url::Url&)>
      script{};
};
[[nodiscard]] ProxySources default_proxy_sources();

// The proxy choice for a client of `address`. Fails with the adapter kind when the proxy can't be
// reached through the adapter, or with a client error when a proxy address does not read.
[[nodiscard]] Result<ProxyDecision> choose_proxy(const ProxySetting& setting, const net::AdapterChoice& adapter,
                                                 const url::Url& address, const ProxySources& sources);

// The address the client connects to for `address` under the plan; nothing for a direct
// connection. A proxy address that does not read fails with a client error.
[[nodiscard]] Result<std::optional<url::Url>> proxy_for(const ProxyPlan& plan, const url::Url& address,
                                                        const ProxySources& sources);

}  // namespace download
