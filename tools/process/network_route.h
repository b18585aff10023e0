#pragma once
// The network route of every tool run, and the process-wide network settings that tool runs and
// the local relay read. With no adapter chosen the user's proxy goes to the tool; with one, all of
// the tool's traffic goes through the local relay (started on first need, kept for the life of the
// process). Every proxy address (a system proxy, a proxy script's answer, a typed proxy, the relay
// with its token) travels in the tool's environment only, never on its command line, which every
// local user can read: any of them may carry a password. Any thread.

#include "engine/download.h"
#include "engine/net/adapters.h"
#include "engine/net/dns_config.h"
#include "tools/process/command.h"
#include "tools/process/tool_error.h"
#include "tools/relay/local_relay.h"

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace proc {

enum class ToolForm { YtDlp, GalleryDl };

// Each replaces its slot only when the value differs. A changed adapter choice also ends every open
// relay connection.
void set_adapter(net::AdapterChoice choice);
void set_proxy(download::ProxySetting setting);
void set_dns(std::optional<dns::DnsConfig> config);
[[nodiscard]] net::AdapterChoice current_adapter();
// The adapter choice and the DNS settings for tool runs (the system's resolver until set).
[[nodiscard]] relay::RelayNetwork relay_network();
// The relay once a run has started it.
[[nodiscard]] std::shared_ptr<relay::LocalRelay> running_relay();

// Adds the route to `command` (environment) and gives the arguments to add (none but the relay's
// downloader choices). Adapter for a chosen
// adapter that is not connected; Start "the network adapter's relay" when the relay can't start.
[[nodiscard]] std::expected<std::vector<std::string>, ToolError> network_args(Command& command, ToolForm form,
                                                                              const std::optional<std::string>& address);

// The six proxy variables set to `proxy`, NO_PROXY and no_proxy removed.
void set_proxy_environment(Command& command, const std::string& proxy);

}  // namespace proc
