#include "app/debrid/cli_unlocker.h"

#include "core/runtime.h"
#include "debrid/account_routing.h"
#include "debrid/host_lists.h"
#include "debrid/link_unlocker.h"
#include "debrid/rate_table.h"
#include "store/store_file.h"

namespace app_debrid {

asio::awaitable<CliOutcome> cli_unlocker_with(rt::Runtime& runtime, settings::Settings settings,
                                              download::DownloadOptions options, url::Url address,
                                              std::optional<ServiceBases> bases) {
  const auto records = routable_accounts(settings);
  if (!settings.debrid_on || records.empty()) co_return CliDirect{};
  auto hub = make_hub(runtime, options, bases);
  if (!hub) co_return CliFailure{std::move(hub.error())};
  auto registry = std::make_shared<debrid::AccountRegistry>();
  registry->set_accounts(records, *hub);
  const auto failure = co_await debrid::refresh_host_lists(*registry, {});
  if (auto client = debrid::client_for_link(*registry, address)) {
    std::string service(debrid::service_display_name(client->service()));
    co_return CliUnlock{.service = std::move(service), .unlocker = debrid::link_unlocker(std::move(client), {}, {})};
  }
  if (!failure) co_return CliDirect{};
  const std::string why =
      failure->error.is_unsupported() ? std::string("unsupported") : debrid::display_error_kind(*failure->error.kind);
  co_return CliFailure{std::string(debrid::service_display_name(failure->service)) +
                       " didn't say which file hosts it takes (" + why + ")"};
}

asio::awaitable<CliOutcome> cli_unlocker(rt::Runtime& runtime, download::DownloadOptions options, url::Url address) {
  auto settings = co_await rt::run_blocking(runtime, [] { return store::read_saved_settings(); });
  if (!settings) co_return CliDirect{};
  co_return co_await cli_unlocker_with(runtime, std::move(*settings), std::move(options), std::move(address));
}

}  // namespace app_debrid
