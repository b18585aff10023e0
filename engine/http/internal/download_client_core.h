#pragma once
// The inside of a DownloadClient: the settings every transport of the client shares, and one
// transport (connection pool) per scheme, host and port, taken when that server is first asked and
// given the addresses the resolver found for it (and for its proxy); other downloads' clients set
// up alike take the same one (shared_clients.h). Downloads of one server started with the same
// client options within a short while share one Core (download_client.cpp); what is a download's
// own (its redirect set, its server record) sits in its DownloadClient.

#include "engine/http/download_client.h"
#include "engine/http/internal/http_transport.h"
#include "engine/net/resolve.h"
#include "engine/net/script_error.h"

#include <map>

namespace download {

struct DownloadClient::Core {
  rt::Runtime* runtime = nullptr;
  http::ClientConfig base{};  // everything but the proxy and the resolve entries
  ProxyPlan proxy{};
  ProxySources sources{};
  std::shared_ptr<dns::EngineResolver> resolver;
  net::AdapterChoice adapter{};
  bool with_body = false;      // redirect_with_body, else redirect_without_body
  bool local_unbound = false;  // stays on this computer without a proxy here: redirects may not leave
  bool proxied = false;
  std::optional<pac::ScriptError> proxy_script_failure{};
  std::string user_agent{};

  std::mutex mu;
  std::map<std::string, std::shared_ptr<http::Client>> transports;
};

}  // namespace download
