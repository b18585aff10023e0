#include "app/jobs/engine_request.h"

#include "app/intake/request_setup.h"

namespace app {

EngineRequest request_from_item(const App& app, const ListEntry& entry) {
  const RequestContext context{.settings = &app.settings,
                               .adapter = app.adapter_choice ? *app.adapter_choice : net::AdapterChoice{},
                               .limiter = app.engine_limiter,
                               .hosts = app.hosts_table};
  std::optional<settings::Login> login;
  if (entry.login) login = settings::Login{.user = entry.login->first, .password = entry.login->second};
  auto setup = request_setup(context, entry.item.url, login, entry.hand_off.value_or(ipc::LaunchRequest{}));
  setup.options.checksum = entry.item.checksum;
  return EngineRequest{.options = std::move(setup.options), .headers = std::move(setup.headers)};
}

}  // namespace app
