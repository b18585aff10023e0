#include "app/intake/intake_url.h"

#include "engine/net/adapters.h"
#include "engine/transfer/connection_budget.h"

namespace app {
namespace {

net::AdapterChoice chosen_adapter(const App& app) {
  return app.adapter_choice ? *app.adapter_choice : net::AdapterChoice{};
}

}  // namespace

RequestSetup intake_url(const App& app, const url::Url& address, const std::optional<settings::Login>& login,
                        const ipc::LaunchRequest& hand_off, bool file_info_given) {
  // No debrid accounts are served yet, so `file_info_given` changes nothing here so far.
  (void)file_info_given;
  const RequestContext context{.settings = &app.settings,
                               .adapter = chosen_adapter(app),
                               .limiter = app.engine_limiter,
                               .hosts = app.hosts_table,
                               .budget = app.connection_budget};
  RequestSetup setup = request_setup(context, address, login, hand_off);
  // A download set to more connections than the budget holds still gets them all when it runs alone.
  if (app.connection_budget) {
    const auto needed = download::ConnectionBudget::holding(setup.options.connections);
    if (app.connection_budget->connections() < needed) app.connection_budget->set_connections(needed);
  }
  return setup;
}

RequestSetup intake_url_for(const App& app, const ListEntry& entry) {
  std::optional<settings::Login> login;
  if (entry.login) login = settings::Login{.user = entry.login->first, .password = entry.login->second};
  return intake_url(app, entry.item.url, login, entry.hand_off ? *entry.hand_off : ipc::LaunchRequest{}, true);
}

}  // namespace app
