#include "app/jobs/engine_request.h"

#include "app/jobs/jobs.h"

namespace app {

// Seam: the full request of an address (logins, referrer policy, cookies, POST body, proxy, DNS,
// adapter) is built by app::intake_url; until that lands here, a download gets the engine's
// defaults with the user agent, the limiter and the hosts table of the App.
EngineRequest request_from_item(const App& app, const ListEntry& entry) {
  EngineRequest request;
  request.options = download::default_options();
  request.options.user_agent = app.settings.user_agent.empty() ? std::string(download::kDefaultUserAgent)
                                                                : app.settings.user_agent;
  if (entry.hand_off && entry.hand_off->user_agent) request.options.own_user_agent = *entry.hand_off->user_agent;
  request.options.global_limiter = app.engine_limiter;
  request.options.hosts_table = app.hosts_table;
  request.options.checksum = entry.item.checksum;
  return request;
}

}  // namespace app
