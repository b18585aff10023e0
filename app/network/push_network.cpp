#include "app/network/push_network.h"

#include "app/intake/net_choices.h"
#include "app/network/network_slots.h"

namespace app {

void push_network_settings(const App& app) {
  settings::sync_proxy(settings::proxy_setting(app.settings));
  settings::sync_dns(settings::dns_config(app.settings));
  settings::sync_adapter(app.adapter_choice ? *app.adapter_choice : net::AdapterChoice{});
}

}  // namespace app
