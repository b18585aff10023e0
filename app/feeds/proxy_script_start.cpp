#include "app/feeds/proxy_script_start.h"

#include "app/intake/net_choices.h"
#include "app/intake/request_setup.h"
#include "core/runtime.h"
#include "feeds/proxy_script/script_fetch.h"

namespace app {
namespace {

asio::awaitable<void> fetch_into_cache(rt::Runtime& runtime, std::string address, download::DownloadOptions options) {
  auto text = co_await pacfetch::fetch_script(runtime, address, std::move(options));
  if (text) settings::remember_proxy_script(address, std::move(*text));
}

}  // namespace

void start_proxy_script_fetch(App& app) {
  if (app.settings.proxy_mode != 2 || !app.runtime) return;
  std::string address = pacfetch::script_address(app.settings.proxy_script);
  if (address.empty()) return;
  // The script's own fetch goes direct or through the system's proxy, never through itself.
  download::DownloadOptions options = download::default_options();
  options.dns = settings::dns_config(app.settings);
  options.adapter = app.adapter_choice ? *app.adapter_choice : net::AdapterChoice{};
  options.hosts_table = app.hosts_table;
  auto task = rt::spawn(*app.runtime, fetch_into_cache(*app.runtime, std::move(address), std::move(options)));
  (void)task;  // ends with its store or its logged failure
}

}  // namespace app
