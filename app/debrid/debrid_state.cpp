#include "app/debrid/debrid_state.h"
#include "errors/error_texts.h"

#include "app/app.h"
#include "app/intake/net_choices.h"
#include "core/log.h"
#include "core/runtime.h"
#include "debrid/account_routing.h"
#include "debrid/host_lists.h"
#include "debrid/link_unlocker.h"
#include "debrid/rate_table.h"
#include "engine/transfer/unlocked_message.h"
#include "store/category_model.h"

namespace app_debrid {

namespace {

logging::Logger log() { return logging::get("zarodownload::debrid"); }

std::shared_ptr<debrid::ServiceHub> build_hub(rt::Runtime& runtime, const DebridInputs& inputs,
                                              const std::optional<ServiceBases>& bases) {
  download::DownloadOptions options = download::default_options();
  options.proxy = inputs.proxy;
  options.dns = inputs.dns;
  options.adapter = inputs.adapter;
  auto hub = make_hub(runtime, options, bases);
  if (!hub) {
    log().warn("debrid services can't be reached: {}", hub.error());
    return nullptr;
  }
  return std::move(*hub);
}

}  // namespace

std::expected<std::shared_ptr<debrid::ServiceHub>, std::string> make_hub(rt::Runtime& runtime,
                                                                        const download::DownloadOptions& options,
                                                                        const std::optional<ServiceBases>& bases) {
  auto hub = std::make_shared<debrid::ServiceHub>();
  if (bases) {
    hub->realdebrid_rest = bases->realdebrid_rest;
    hub->realdebrid_oauth = bases->realdebrid_oauth;
    hub->alldebrid = bases->alldebrid;
    hub->premiumize = bases->premiumize;
    // Services on this computer may hand out links to it.
    hub->allow_local_links = true;
  }
  auto client = download::build_standalone_client(runtime, options, *url::Url::parse(hub->realdebrid_rest));
  if (!client) return std::unexpected(errors::user_error_text(client.error()));
  hub->client = std::move(*client);
  return hub;
}

std::vector<debrid::AccountRecord> routable_accounts(const settings::Settings& settings) {
  std::vector<debrid::AccountRecord> out;
  for (const settings::DebridAccount& account : settings.debrid_accounts) {
    if (!account.enabled) continue;
    auto credential = debrid::read_credential(account.secret);
    if (!credential) continue;
    out.push_back({.credential = std::move(*credential), .id = account.id, .service = account.service});
  }
  return out;
}

void apply_debrid_settings(app::App& app) {
  if (!app.debrid) app.debrid = std::make_shared<DebridState>();
  DebridState& state = *app.debrid;
  if (app.runtime == nullptr) return;
  DebridInputs inputs{.accounts = app.settings.debrid_accounts,
                      .proxy = settings::proxy_setting(app.settings),
                      .dns = settings::dns_config(app.settings),
                      .adapter = app.adapter_choice ? *app.adapter_choice : net::AdapterChoice{}};
  if (state.applied == inputs) return;
  // Clients on the old network path would go on using it: they all go, and none replaces them
  // while the hub can't be built (tried again at the next change).
  // Without an account to route through, no hub (its HTTP client's setup costs a step a
  // millisecond or more); the first account changes the inputs and builds it.
  auto records = routable_accounts(app.settings);
  auto hub = records.empty() ? nullptr : build_hub(*app.runtime, inputs, state.bases);
  state.applied = std::move(inputs);
  state.hub = hub;
  state.refresher.cancel();
  state.refresher = rt::CancelToken{};
  if (!hub) records.clear();
  state.registry->set_accounts(records, hub);
  if (records.empty()) return;
  (void)rt::spawn(*app.runtime, debrid::keep_host_lists_fresh(state.registry, {}, [](const debrid::HostListFailure& failure) {
    log().warn("{}", debrid::host_list_failure_text(failure));
  }, state.refresher));
}

std::shared_ptr<download::Unlocker> unlocker_for(const app::App& app, const url::Url& address) {
  if (!app.settings.debrid_on || !app.debrid) return nullptr;
  auto client = debrid::client_for_link(*app.debrid->registry, address);
  if (!client) return nullptr;
  return debrid::link_unlocker(std::move(client), {}, {});
}

std::optional<UnlockHook> unlock_hook(app::App& app, const store::Item& item) {
  if (!app.settings.debrid_on || !app.debrid || item.direct) return std::nullopt;
  auto client = debrid::client_for_link(*app.debrid->registry, item.url);
  if (!client) return std::nullopt;
  auto notes = std::make_shared<UnlockNotes>();
  app.debrid->unlock_notes[item.id] = notes;
  auto note = [notes](std::string text) {
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    std::lock_guard lock(notes->mu);
    notes->lines.push_back({.time = now.count(), .text = std::move(text)});
  };
  const std::string service(debrid::service_display_name(client->service()));
  UnlockHook hook;
  auto inner = debrid::link_unlocker(std::move(client), note, hook.stop);
  hook.unlocker = std::make_shared<download::Unlocker>(
      [inner, note, service](url::Url link) -> asio::awaitable<download::Result<std::optional<download::UnlockInfo>>> {
        auto answer = co_await (*inner)(std::move(link));
        if (answer && *answer) note(download::unlocked_message(service, **answer));
        co_return answer;
      });
  return hook;
}

void take_unlock_notes(app::App& app, store::Item& item, bool ended) {
  if (!app.debrid) return;
  const auto found = app.debrid->unlock_notes.find(item.id);
  if (found == app.debrid->unlock_notes.end()) return;
  {
    std::lock_guard lock(found->second->mu);
    for (auto& line : found->second->lines) model::push_history(item.log, line.time, std::move(line.text));
    found->second->lines.clear();
  }
  if (ended) app.debrid->unlock_notes.erase(found);
}

}  // namespace app_debrid
